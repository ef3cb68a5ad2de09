// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Field helpers of the definition verbs: trimmed names and aliases, and
// the verbs' codes for the results of the definition store.
#include <string.h>

#include "base/block_fields.h"
#include "node/APPCCFG.h"
#include "standin/appc_verbs.h"
#include "standin/node_home.h"

int TakeAlias(const unsigned char *field, size_t width, char *text, int mayBeEmpty) {
    size_t len = TrimmedFieldLength(field, width);
    if (len == 0 && !mayBeEmpty) return -1;
    for (size_t i = 0; i < len; ++i)
        if (field[i] < 0x20 || field[i] > 0x7E) return -1;
    memcpy(text, field, len);
    text[len] = '\0';
    return 0;
}

APPC_RESULT GetStoreResult(int rc) {
    switch (rc) {
    case NODE_HOME_OK:
        return {QVN_PRC_OK, QVN_SRC_OK};
    case NODE_HOME_ALIAS_IN_USE:
        return {QVN_PRC_STATE_CHECK, QVN_SRC_ALIAS_IN_USE};
    case NODE_HOME_NAME_DEFINED:
        return {QVN_PRC_STATE_CHECK, QVN_SRC_NAME_DEFINED};
    case NODE_HOME_ALT_ALIAS_IS_ALIAS:
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_ALT_ALIAS_IS_ALIAS};
    case NODE_HOME_ALT_ALIAS_IN_USE:
        return {QVN_PRC_STATE_CHECK, QVN_SRC_ALT_ALIAS_IN_USE};
    case NODE_HOME_NOT_FOUND:
        return {QVN_PRC_NODE_FAILURE, QVN_SRC_NO_NODE_HOME};
    default:
        return {QVN_PRC_NODE_FAILURE, QVN_SRC_STATE_ERROR};
    }
}
