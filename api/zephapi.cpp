// ZEPHAPI: the library's one entry point. Clears the return codes, then
// dispatches on the opcode. A process-wide lock serialises overlapping
// calls, since the verbs share per-process state.
#include <pthread.h>
#include <string.h>

#include "base/block_fields.h"
#include "verbs/verbs.h"

static pthread_mutex_t verbLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t forkHandlerOnce = PTHREAD_ONCE_INIT;

// A child forked while another thread was inside ZEPHAPI would find the
// lock held for good by a thread it does not have: it starts afresh.
static void ResetInChild(void) {
    pthread_mutex_t fresh = PTHREAD_MUTEX_INITIALIZER;
    memcpy(&verbLock, &fresh, sizeof verbLock);
}

// Registered on the first call, not at load: loading runs no code of ours.
// glibc drops the handler when the library is unloaded.
static void RegisterForkHandler(void) {
    (void)pthread_atfork(nullptr, nullptr, ResetInChild);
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
        SetReturnCodes(vcb, PRC_INVALID_VERB, 0);
        return;
    }
}

extern "C" void ZEPHAPI(void *vcb) {
    // No block, nothing to report in: back at once.
    if (vcb == nullptr) return;
    pthread_once(&forkHandlerOnce, RegisterForkHandler);
    pthread_mutex_lock(&verbLock);
    DispatchVerb(vcb);
    pthread_mutex_unlock(&verbLock);
}
