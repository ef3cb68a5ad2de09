// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// dropped_aliases.h - what a partner LU's redefinition dropped: the node
// records the alternate aliases that the new definition no longer has, and
// zephctl reports them after DEFINE_PARTNER_LU.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

// After DEFINE_PARTNER_LU at home (block as the verb left it): adds
// "dropped_alt_aliases": [...] to json, or, with json null, a line on
// stdout when the redefinition dropped any. Nothing when the verb failed.
void ReportDroppedAltAliases(const NodeHome &home, const std::vector<unsigned char> &block,
                             nlohmann::ordered_json *json);

} // namespace zephctl
