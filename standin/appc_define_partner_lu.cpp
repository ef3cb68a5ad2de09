// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// DEFINE_PARTNER_LU (0x0037): checks the fully qualified name, the alias
// and the alternate aliases behind the fixed part, and records them with
// the partner's address of the ZEPH overlay behind the aliases.
#include <string.h>

#include "base/block_fields.h"
#include "base/partner_addr.h"
#include "node/APPCCFG.h"
#include "standin/appc_verbs.h"
#include "standin/lu_store.h"
#include "standin/node_log.h"
#include "names/names.h"

APPC_RESULT DefinePartnerLuVerb(const unsigned char *block) {
    DEFINE_PARTNER_LU vcb;
    memcpy(&vcb, block, sizeof vcb);
    NodePartnerLu lu{};

    unsigned char name[17], netId[8], luName[8];
    Bcd2Asc(name, vcb.fqplu_name, sizeof name);
    size_t nameLen = TrimmedFieldLength(name, sizeof name);
    if (ParseFqName(name, netId, luName) != 0 || memchr(name, '*', nameLen) ||
        memchr(name, '\0', nameLen))
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_FQ_NAME};
    memcpy(lu.fqplu_name, name, nameLen);
    if (TakeAlias(vcb.plu_alias, sizeof vcb.plu_alias, lu.plu_alias, 0) != 0)
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};
    lu.default_routing_preference = vcb.default_routing_preference;
    const unsigned char *alt = block + sizeof vcb;
    for (unsigned i = 0; i < vcb.num_of_alt_aliases; ++i, alt += DEFINE_PARTNER_LU_ALIAS_LEN) {
        char text[DEFINE_PARTNER_LU_ALIAS_LEN + 1];
        if (TakeAlias(alt, DEFINE_PARTNER_LU_ALIAS_LEN, text, 1) != 0)
            return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};
        lu.alt_aliases.push_back(text);
    }
    // The block is the ZEPH form the library hands on: the overlay follows
    // the aliases (alt points at it now).
    DEFINE_PARTNER_LU_ZEPH_OVERLAY overlay;
    memcpy(&overlay, alt, sizeof overlay);
    char address[PARTNER_ADDRESS_TEXT_SIZE];
    FormPartnerAddress(address, sizeof address, overlay.partner_hostname,
                       sizeof overlay.partner_hostname, overlay.partner_ip_addr);
    lu.address = address;
    lu.address_known = 1;

    char home[NODE_PATH_LEN];
    int rc = FindNodeHome(home, sizeof home);
    if (rc == NODE_HOME_OK) rc = DefinePartnerLu(home, &lu);
    if (rc == NODE_HOME_OK)
        NodeLog(home, "defined partner LU %s alias %s, %u alternate aliases, address %s",
                lu.fqplu_name, lu.plu_alias, (unsigned)lu.alt_aliases.size(),
                lu.address.empty() ? "none given" : lu.address.c_str());
    return GetStoreResult(rc);
}
