// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ZEPHAPI: the library's one entry point. Clears the return codes, then
// dispatches on the opcode. A process-wide lock serialises overlapping
// calls, since the verbs share per-process state.
#include <pthread.h>
#include <string.h>

#include "base/block_fields.h"
#include "services/fork_guard.h"
#include "trace/trace.h"
#include "verbs/verbs.h"

static pthread_mutex_t verbLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t forkGuardOnce = PTHREAD_ONCE_INIT;

// A child forked while another thread was inside ZEPHAPI would find the
// lock held for good by a thread it does not have: it starts afresh.
static void ResetInChild(void) {
    pthread_mutex_t fresh = PTHREAD_MUTEX_INITIALIZER;
    memcpy(&verbLock, &fresh, sizeof verbLock);
}

static const FORK_HOOKS entryHooks = {nullptr, nullptr, ResetInChild};

static void JoinFork(void) {
    JoinForkGuard(FORK_PARTY_ENTRY, &entryHooks);
}

// The verb's name in its trace: the opcode's, or the opcode in hex. Made
// on every call, tracing or not, so without formatting.
static const char *VerbName(uint16_t opcode, char buf[7]) {
    switch (opcode) {
    case OP_START_ZEPH:
        return "START_ZEPH";
    case OP_STOP_ZEPH:
        return "STOP_ZEPH";
    case OP_DEFINE_LOCAL_LU_ZEPH:
        return "DEFINE_LOCAL_LU_ZEPH";
    case OP_DEFINE_PARTNER_LU:
        return "DEFINE_PARTNER_LU";
    default:
        break;
    }
    static const char hex[] = "0123456789abcdef";
    buf[0] = '0';
    buf[1] = 'x';
    for (int i = 0; i < 4; ++i)
        buf[2 + i] = hex[(opcode >> (12 - 4 * i)) & 0xF];
    buf[6] = '\0';
    return buf;
}

static void DispatchVerb(void *vcb) {
    SetReturnCodes(vcb, PRC_OK, 0);
    APPC_HDR hdr;
    memcpy(&hdr, vcb, sizeof hdr);

    switch (hdr.opcode) {
    case OP_START_ZEPH:
        ProcessStartZEPH((START_ZEPH *)vcb);
        return;
    case OP_STOP_ZEPH:
        ProcessStopZEPH((STOP_ZEPH *)vcb);
        return;
    case OP_DEFINE_LOCAL_LU_ZEPH:
        ProcessDefineLocalLuZEPH((DEFINE_LOCAL_LU_ZEPH *)vcb);
        return;
    case OP_DEFINE_PARTNER_LU:
        ProcessDefinePartnerLuZEPH((DEFINE_PARTNER_LU *)vcb);
        return;
    default:
        if (TraceOn()) TraceFailure("the opcode names no verb of the library", 0);
        SetReturnCodes(vcb, PRC_INVALID_VERB, 0);
        return;
    }
}

// The verb between its two trace events; the codes are the block's own.
static void RunVerb(void *vcb) {
    APPC_HDR hdr;
    memcpy(&hdr, vcb, sizeof hdr);
    char name[7];
    TraceVerbStart(VerbName(hdr.opcode, name));
    DispatchVerb(vcb);
    memcpy(&hdr, vcb, sizeof hdr);
    TraceVerbEnd(hdr.primary_rc, hdr.secondary_rc);
}

extern "C" void ZEPHAPI(void *vcb) {
    // No block, nothing to report in: back at once.
    if (vcb == nullptr) return;
    pthread_once(&forkGuardOnce, JoinFork);
    pthread_mutex_lock(&verbLock);
    RunVerb(vcb);
    pthread_mutex_unlock(&verbLock);
}
