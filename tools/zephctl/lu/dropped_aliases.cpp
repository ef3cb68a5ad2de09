// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The alternate aliases a partner LU's redefinition dropped, read from the
// node's record of the definition.
#include "tools/zephctl/lu/dropped_aliases.h"

#include <cstring>
#include <iostream>
#include <string>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

void ReportDroppedAltAliases(const NodeHome &home, const std::vector<unsigned char> &block,
                             nlohmann::ordered_json *json) {
    DEFINE_PARTNER_LU b;
    if (block.size() < sizeof b) return;
    std::memcpy(&b, block.data(), sizeof b);
    if (b.primary_rc != PRC_OK || b.secondary_rc != 0) return;
    std::vector<std::string> dropped;
    (void)home.DroppedAltAliases(GetEbcdic(b.fqplu_name, sizeof b.fqplu_name), &dropped);
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const std::string &a : dropped)
            list.push_back(a);
        (*json)["dropped_alt_aliases"] = list;
        return;
    }
    if (dropped.empty()) return;
    std::cout << "dropped alternate aliases (the previous definition had them):";
    for (const std::string &a : dropped)
        std::cout << " " << Printable(a);
    std::cout << "\n";
}

} // namespace zephctl
