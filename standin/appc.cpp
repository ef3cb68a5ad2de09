// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node's APPC verb entry: dispatches on the opcode and writes
// the verb's return codes into the block. Only the two codes are written.
#include <string.h>

#include "node/APPCCFG.h"
#include "standin/appc_verbs.h"

extern "C" void APPC(void *vcb) {
    if (!vcb) return;
    unsigned char *block = (unsigned char *)vcb;
    // The caller's block may have any alignment: fields go through memcpy.
    APPC_HDR hdr;
    memcpy(&hdr, block, sizeof hdr);
    APPC_RESULT result;
    switch (hdr.opcode) {
    case AP_DEFINE_LOCAL_LU:
        result = DefineLocalLuVerb(block);
        break;
    case AP_DEFINE_PARTNER_LU:
        result = DefinePartnerLuVerb(block);
        break;
    default:
        result = {QVN_PRC_INVALID_VERB, QVN_SRC_UNKNOWN_OPCODE};
        break;
    }
    memcpy(block + offsetof(APPC_HDR, primary_rc), &result.primary_rc, sizeof result.primary_rc);
    memcpy(block + offsetof(APPC_HDR, secondary_rc), &result.secondary_rc,
           sizeof result.secondary_rc);
}
