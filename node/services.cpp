// The services record: the default and the one in use.
#include "node/services.h"

static const ZEPH_SERVICES defaultServices = {
    NodeAppc,           NodeQueryServices,  NodeQueryStatus,      PosixFindOnPath,
    PosixReadWholeFile, PosixReleaseBuffer, PosixOpenRead,        PosixReadLineInPlace,
    PosixStreamEof,     PosixStreamError,   PosixStreamMode,      PosixCreateTemp,
    PosixWriteLine,     PosixFlushToDisk,   PosixCloseStream,     PosixReplaceFile,
    PosixRemoveFile,    PosixLockDirectory, PosixUnlockDirectory, PosixRunProgram,
    PosixStartDetached, PosixSleepMs,       PosixCreateQueue,     PosixCloseQueue,
    PosixStartSession,  PosixEndSession,    PosixReadQueue,       PosixReleaseElement,
    PosixGetHostName,   PosixResolveIpv4,
};

// Never null: it starts at the default record, and SetServices turns NULL into that record.
static const ZEPH_SERVICES *currentServices = &defaultServices;

const ZEPH_SERVICES *GetServices(void) {
    return currentServices;
}

void SetServices(const ZEPH_SERVICES *services) {
    currentServices = services ? services : &defaultServices;
}

// The result does not depend on what is installed, so a test can copy this record and replace
// single members; the remaining defaults ignore whatever context the copy carries.
const ZEPH_SERVICES *GetDefaultServices(void) {
    return &defaultServices;
}
