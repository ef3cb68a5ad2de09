// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node's APPC verb entry: dispatches on the opcode and writes
// the verb's return codes into the block. Only the two codes are written.
#include <string.h>

#include "node/APPCCFG.h"
#include "standin/appc_verbs.h"
#include "standin/node_entry_gate.h"
#include "standin/node_home.h"
#include "standin/node_log.h"

// A refused verb, with its codes, in the log of the node home (if any).
static void LogRefusal(uint16_t opcode, const APPC_RESULT &result) {
    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) home[0] = '\0';
    const char *verb = opcode == AP_DEFINE_LOCAL_LU     ? "DEFINE_LOCAL_LU"
                       : opcode == AP_DEFINE_PARTNER_LU ? "DEFINE_PARTNER_LU"
                                                        : "verb";
    NodeLog(home[0] ? home : nullptr,
            "refused %s (opcode 0x%04X): primary_rc 0x%04X secondary_rc 0x%08X", verb,
            (unsigned)opcode, (unsigned)result.primary_rc, (unsigned)result.secondary_rc);
}

extern "C" void APPC(void *vcb) {
    if (!vcb) return;
    NodeEntry entry;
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
    if (result.primary_rc != QVN_PRC_OK) LogRefusal(hdr.opcode, result);
    memcpy(block + offsetof(APPC_HDR, primary_rc), &result.primary_rc, sizeof result.primary_rc);
    memcpy(block + offsetof(APPC_HDR, secondary_rc), &result.secondary_rc,
           sizeof result.secondary_rc);
}
