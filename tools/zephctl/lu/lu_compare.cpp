// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Two LU definitions compared field by field.
#include "tools/zephctl/lu/lu_compare.h"

#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

// A raw text field of the node's record, as people read it: "" when blank.
std::string RawText(const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] != ' ' && p[i] != 0) return Printable(std::string((const char *)p, n));
    return "";
}

std::string AliasList(const NodePartnerLu &lu) {
    std::string s;
    for (const std::string &a : AltAliasesOf(lu))
        s += (s.empty() ? "" : " ") + Printable(a);
    return "[" + s + "]";
}

void Differ(std::vector<FieldDifference> *out, const char *field, const std::string &node,
            const std::string &requested) {
    if (node != requested) out->push_back({field, node, requested});
}

} // namespace

std::vector<std::string> AltAliasesOf(const NodePartnerLu &lu) {
    return lu.alt_aliases;
}

std::vector<FieldDifference> LuDifferences(const NODE_LOCAL_LU &node,
                                           const NODE_LOCAL_LU &requested) {
    std::vector<FieldDifference> d;
    Differ(&d, "lu_name", Printable(node.lu_name), Printable(requested.lu_name));
    Differ(&d, "lu_alias", Printable(node.lu_alias), Printable(requested.lu_alias));
    Differ(&d, "nau_address", std::to_string(node.nau_address),
           std::to_string(requested.nau_address));
    Differ(&d, "external_support", std::to_string(node.external_support),
           std::to_string(requested.external_support));
    Differ(&d, "host_link_name", RawText(node.host_link_name, sizeof node.host_link_name),
           RawText(requested.host_link_name, sizeof requested.host_link_name));
    Differ(&d, "lu_model_name", RawText(node.lu_model_name, sizeof node.lu_model_name),
           RawText(requested.lu_model_name, sizeof requested.lu_model_name));
    Differ(&d, "register_to_dns", std::to_string(node.register_to_dns),
           std::to_string(requested.register_to_dns));
    return d;
}

std::vector<FieldDifference> LuDifferences(const NodePartnerLu &node,
                                           const NodePartnerLu &requested) {
    std::vector<FieldDifference> d;
    Differ(&d, "fqplu_name", Printable(node.fqplu_name), Printable(requested.fqplu_name));
    Differ(&d, "plu_alias", Printable(node.plu_alias), Printable(requested.plu_alias));
    Differ(&d, "default_routing_preference", std::to_string(node.default_routing_preference),
           std::to_string(requested.default_routing_preference));
    Differ(&d, "alt_aliases", AliasList(node), AliasList(requested));
    // An address not kept is no difference: a node that keeps none would
    // otherwise differ from every request.
    if (node.address_known && requested.address_known)
        Differ(&d, "address", Printable(node.address), Printable(requested.address));
    return d;
}

} // namespace zephctl
