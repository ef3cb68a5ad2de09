// ZEPHAPI: the library's one entry point. Clears the return codes, then
// dispatches on the opcode. A process-wide lock serialises overlapping
// calls, since the verbs share per-process state.
#include <pthread.h>
#include <string.h>

#include "verbs.h"

static pthread_mutex_t verbLock = PTHREAD_MUTEX_INITIALIZER;

static void DispatchVerb(void *vcb) {
    APPC_HDR hdr;
    memcpy(&hdr, vcb, sizeof hdr);
    hdr.primary_rc = PRC_OK;
    hdr.secondary_rc = 0;
    memcpy((char *)vcb + offsetof(APPC_HDR, primary_rc), &hdr.primary_rc, sizeof hdr.primary_rc);
    memcpy((char *)vcb + offsetof(APPC_HDR, secondary_rc), &hdr.secondary_rc,
           sizeof hdr.secondary_rc);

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
    default: {
        uint16_t invalid = PRC_INVALID_VERB;
        memcpy((char *)vcb + offsetof(APPC_HDR, primary_rc), &invalid, sizeof invalid);
        return;
    }
    }
}

extern "C" void ZEPHAPI(void *vcb) {
    pthread_mutex_lock(&verbLock);
    DispatchVerb(vcb);
    pthread_mutex_unlock(&verbLock);
}
