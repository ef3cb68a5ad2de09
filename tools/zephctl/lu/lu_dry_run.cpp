// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// LU verbs run without the node: the library's own part of each verb,
// bracketed as the verb so that its account reaches zephctl.
#include "tools/zephctl/lu/lu_dry_run.h"

#include <cstring>

#include "api/tool_door.h"
#include "base/partner_addr.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

// The plan on block, its codes cleared first as ZEPHAPI clears them, with
// the account the verb of that name would give of it.
template <typename Block, typename Plan>
VerbEvents Look(const char *verb, Block *block, Plan plan) {
    block->primary_rc = 0;
    block->secondary_rc = 0;
    return CollectVerbEvents([&] {
        LookStart(verb);
        (void)plan(block);
        LookEnd(block->primary_rc, block->secondary_rc);
    });
}

void CopyText(char *dst, size_t dstSize, const std::string &text) {
    size_t n = std::min(text.size(), dstSize - 1);
    memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

} // namespace

VerbEvents CompleteLocalLuBlock(DEFINE_LOCAL_LU_ZEPH *block) {
    return Look("DEFINE_LOCAL_LU_ZEPH", block, LookDefineLocalLu);
}

VerbEvents CompletePartnerLuBlock(DEFINE_PARTNER_LU *block) {
    return Look("DEFINE_PARTNER_LU", block, LookDefinePartnerLu);
}

NODE_LOCAL_LU LocalLuOfBlock(const DEFINE_LOCAL_LU_ZEPH &b) {
    NODE_LOCAL_LU lu;
    memset(&lu, 0, sizeof lu);
    CopyText(lu.lu_name, sizeof lu.lu_name, GetEbcdic(b.lu_name, sizeof b.lu_name));
    CopyText(lu.lu_alias, sizeof lu.lu_alias, GetAscii(b.lu_alias, sizeof b.lu_alias));
    lu.nau_address = b.nau_address;
    lu.external_support = b.external_support;
    memcpy(lu.host_link_name, b.host_link_name, sizeof lu.host_link_name);
    memcpy(lu.lu_model_name, b.lu_model_name, sizeof lu.lu_model_name);
    lu.register_to_dns = b.register_to_dns;
    return lu;
}

NodePartnerLu PartnerLuOfBlock(const DEFINE_PARTNER_LU *b) {
    NodePartnerLu lu{};
    CopyText(lu.fqplu_name, sizeof lu.fqplu_name, GetEbcdic(b->fqplu_name, sizeof b->fqplu_name));
    CopyText(lu.plu_alias, sizeof lu.plu_alias, GetAscii(b->plu_alias, sizeof b->plu_alias));
    lu.default_routing_preference = b->default_routing_preference;
    const unsigned char *alt = reinterpret_cast<const unsigned char *>(b) + sizeof *b;
    for (unsigned i = 0; i < b->num_of_alt_aliases; i++) {
        char text[DEFINE_PARTNER_LU_ALIAS_LEN + 1];
        CopyText(text, sizeof text,
                 GetAscii(alt + DEFINE_PARTNER_LU_ALIAS_LEN * i, DEFINE_PARTNER_LU_ALIAS_LEN));
        lu.alt_aliases.push_back(text);
    }
    // The overlay behind the aliases gives the address the node keeps.
    DEFINE_PARTNER_LU_ZEPH_OVERLAY overlay;
    memcpy(&overlay, alt + DEFINE_PARTNER_LU_ALIAS_LEN * b->num_of_alt_aliases, sizeof overlay);
    char address[PARTNER_ADDRESS_TEXT_SIZE];
    FormPartnerAddress(address, sizeof address, overlay.partner_hostname,
                       sizeof overlay.partner_hostname, overlay.partner_ip_addr);
    lu.address = address;
    lu.address_known = 1;
    return lu;
}

} // namespace zephctl
