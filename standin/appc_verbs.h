// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * appc_verbs.h - the stand-in node's definition verbs behind its APPC
 * entry. Internal to the stand-in node.
 */
#ifndef ZEPH_STANDIN_APPC_VERBS_H
#define ZEPH_STANDIN_APPC_VERBS_H

#include <stddef.h>
#include <stdint.h>

#include "api/ZEPHAPI.h"
#include "node/node_values.h"

/* The node's return codes for a verb (APPCCFG.h). */
typedef struct appc_result {
    uint16_t primary_rc;
    uint32_t secondary_rc;
} APPC_RESULT;

/* The verbs, on the caller's block (any alignment). */
APPC_RESULT DefineLocalLuVerb(const unsigned char *block);
APPC_RESULT DefinePartnerLuVerb(const unsigned char *block);

/* Helpers shared by the two verbs. */
/* Copies an alias field without its trailing blanks and NULs into text (at
   least width + 1 bytes); 0, or -1 when a byte left is not printable ASCII
   or, unless mayBeEmpty, nothing is left. */
int TakeAlias(const unsigned char *field, size_t width, char *text, int mayBeEmpty);
/* The result for a NODE_HOME_* code of the definition store. */
APPC_RESULT GetStoreResult(int rc);
/* The verbs' checks of a definition's names and aliases, on a definition
   handed to the node as a step (names as text): what the verb would
   return for them, QVN_PRC_OK when they pass. */
APPC_RESULT CheckLocalLuFields(const NODE_LOCAL_LU &lu);
APPC_RESULT CheckPartnerLuFields(const NodePartnerLu &lu);

#endif /* ZEPH_STANDIN_APPC_VERBS_H */
