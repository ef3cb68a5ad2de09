// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The rows of the node's LU records, in the order reports give them.
#include "tools/zephctl/lu/lu_record_fields.h"

#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

using Json = nlohmann::ordered_json;
using Local = NODE_LOCAL_LU;
using Partner = NodePartnerLu;

// A raw text field as people read it: "" when blank. Every byte counts,
// so two fields that differ only in their padding differ.
std::string RawText(const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] != ' ' && p[i] != 0) return Printable(std::string((const char *)p, n));
    return "";
}

// JSON strings hold the exact bytes (json_out.h), trimmed as a field is.
std::string Bytes(const unsigned char *p, size_t n) {
    return GetAscii(p, n);
}

std::string AliasList(const Partner &lu) {
    std::string s;
    for (const std::string &a : lu.alt_aliases)
        s += (s.empty() ? "" : " ") + Printable(a);
    return "[" + s + "]";
}

} // namespace

const std::vector<LuRecordField<Local>> &LocalLuRecordFields() {
    static const std::vector<LuRecordField<Local>> rows = {
        {"lu_name", [](const Local &l) { return Json(l.lu_name); },
         [](const Local &l) { return Printable(l.lu_name); }, nullptr},
        {"lu_alias", [](const Local &l) { return Json(l.lu_alias); },
         [](const Local &l) { return Printable(l.lu_alias); }, nullptr},
        {"nau_address", [](const Local &l) { return Json(l.nau_address); },
         [](const Local &l) { return std::to_string(l.nau_address); }, nullptr},
        {"external_support", [](const Local &l) { return Json(l.external_support); },
         [](const Local &l) { return std::to_string(l.external_support); }, nullptr},
        {"host_link_name",
         [](const Local &l) { return Json(Bytes(l.host_link_name, sizeof l.host_link_name)); },
         [](const Local &l) { return RawText(l.host_link_name, sizeof l.host_link_name); },
         nullptr},
        {"lu_model_name",
         [](const Local &l) { return Json(Bytes(l.lu_model_name, sizeof l.lu_model_name)); },
         [](const Local &l) { return RawText(l.lu_model_name, sizeof l.lu_model_name); }, nullptr},
        {"register_to_dns", [](const Local &l) { return Json(l.register_to_dns); },
         [](const Local &l) { return std::to_string(l.register_to_dns); }, nullptr},
    };
    return rows;
}

const std::vector<LuRecordField<Partner>> &PartnerLuRecordFields() {
    static const std::vector<LuRecordField<Partner>> rows = {
        {"fqplu_name", [](const Partner &p) { return Json(p.fqplu_name); },
         [](const Partner &p) { return Printable(p.fqplu_name); }, nullptr},
        {"plu_alias", [](const Partner &p) { return Json(p.plu_alias); },
         [](const Partner &p) { return Printable(p.plu_alias); }, nullptr},
        {"default_routing_preference",
         [](const Partner &p) { return Json(p.default_routing_preference); },
         [](const Partner &p) { return std::to_string(p.default_routing_preference); }, nullptr},
        {"alt_aliases",
         [](const Partner &p) {
             Json alt = Json::array();
             for (const std::string &a : p.alt_aliases)
                 alt.push_back(a);
             return alt;
         },
         AliasList, nullptr},
        // A node that keeps no address would otherwise differ from every
        // request: an address not kept is null, and no difference.
        {"address", [](const Partner &p) { return p.address_known ? Json(p.address) : Json(); },
         [](const Partner &p) { return Printable(p.address); },
         [](const Partner &p) { return p.address_known != 0; }},
    };
    return rows;
}

} // namespace zephctl
