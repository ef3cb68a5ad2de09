// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node home's LU definitions as shown.
#include "tools/zephctl/lu/lu_listing.h"

#include <ostream>

#include "tools/zephctl/lu/lu_record_fields.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

template <typename Record>
nlohmann::ordered_json RecordJson(const std::vector<LuRecordField<Record>> &rows,
                                  const Record &lu) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const LuRecordField<Record> &f : rows)
        j[f.name] = f.json(lu);
    return j;
}

// "none given" when the definition gave no address; "not known" when the
// node did not keep it.
std::string PartnerAddressText(const NodePartnerLu &lu) {
    if (!lu.address_known) return "not known";
    return lu.address.empty() ? "none given" : Printable(lu.address);
}

} // namespace

nlohmann::ordered_json LocalLuJson(const NODE_LOCAL_LU &lu) {
    return RecordJson(LocalLuRecordFields(), lu);
}

nlohmann::ordered_json PartnerLuJson(const NodePartnerLu &lu) {
    return RecordJson(PartnerLuRecordFields(), lu);
}

void PrintLusJson(std::ostream &out, const nlohmann::ordered_json &head, const NodeLus &lus) {
    // An LU at a time, each as PrintJson prints it: a node of 100 000 LUs
    // is never held as one JSON tree, nor as one text.
    out << "{";
    const char *sep = "\n";
    for (const auto &[k, v] : head.items()) {
        out << sep << "  " << JsonText(k) << ": " << JsonText(v, 1);
        sep = ",\n";
    }
    auto list = [&](const char *key, size_t n, auto entry) {
        out << sep << "  " << JsonText(key) << ": ";
        sep = ",\n";
        if (n == 0) {
            out << "[]";
            return;
        }
        out << "[";
        for (size_t i = 0; i < n; i++)
            out << (i ? ",\n    " : "\n    ") << JsonText(entry(i), 2);
        out << "\n  ]";
    };
    list("local_lus", lus.locals.size(), [&](size_t i) { return LocalLuJson(lus.locals[i]); });
    list("partner_lus", lus.partners.size(),
         [&](size_t i) { return PartnerLuJson(lus.partners[i]); });
    out << "\n}\n";
    out.flush();
}

void PrintLusText(std::ostream &out, const NodeLus &lus) {
    out << "local LUs        " << lus.locals.size() << "\n";
    for (const NODE_LOCAL_LU &lu : lus.locals)
        out << "  " << Printable(lu.lu_name) << "  alias " << Printable(lu.lu_alias) << "\n";
    out << "partner LUs      " << lus.partners.size() << "\n";
    for (const NodePartnerLu &lu : lus.partners) {
        out << "  " << Printable(lu.fqplu_name) << "  alias " << Printable(lu.plu_alias);
        if (!lu.alt_aliases.empty()) {
            out << "  alternate:";
            for (const std::string &a : lu.alt_aliases)
                out << " " << (!a.empty() ? Printable(a) : "\"\"");
        }
        out << "  address " << PartnerAddressText(lu) << "\n";
    }
}

} // namespace zephctl
