// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// DEFINE_LOCAL_LU (0x0021): checks the name and alias and records the
// definition with the block's other fields.
#include <string.h>

#include "base/block_fields.h"
#include "node/APPCCFG.h"
#include "standin/appc_verbs.h"
#include "standin/lu_store.h"
#include "standin/node_log.h"
#include "names/names.h"

APPC_RESULT DefineLocalLuVerb(const unsigned char *block) {
    DEFINE_LOCAL_LU_ZEPH vcb;
    memcpy(&vcb, block, sizeof vcb);
    NODE_LOCAL_LU lu;
    memset(&lu, 0, sizeof lu);

    unsigned char name[8];
    Bcd2Asc(name, vcb.lu_name, sizeof name);
    size_t nameLen = TrimmedFieldLength(name, sizeof name);
    // A wildcard left unfilled or a NUL inside the name is no name.
    if (ValidateLuName(name) != 0 || nameLen == 0 || memchr(name, '*', nameLen) ||
        memchr(name, '\0', nameLen))
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_LU_NAME};
    memcpy(lu.lu_name, name, nameLen);
    if (TakeAlias(vcb.lu_alias, sizeof vcb.lu_alias, lu.lu_alias, 0) != 0)
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};
    lu.nau_address = vcb.nau_address;
    lu.external_support = vcb.external_support;
    memcpy(lu.host_link_name, vcb.host_link_name, sizeof lu.host_link_name);
    memcpy(lu.lu_model_name, vcb.lu_model_name, sizeof lu.lu_model_name);
    lu.register_to_dns = vcb.register_to_dns;

    char home[NODE_PATH_LEN];
    int rc = FindNodeHome(home, sizeof home);
    if (rc == NODE_HOME_OK) rc = DefineLocalLu(home, &lu);
    if (rc == NODE_HOME_OK) NodeLog(home, "defined local LU %s alias %s", lu.lu_name, lu.lu_alias);
    return GetStoreResult(rc);
}
