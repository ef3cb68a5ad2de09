// START_ZEPH: completes the request in the caller's block, asks the profile
// for the configuration directory and the node for its configurations,
// then either compares the request with the running configuration or
// brings the node up with ZEPH.RSP. Every outcome is reported in the block.
//
// From the node's answer to the end of the status poll the configuration
// directory is locked against every other process's START_ZEPH: a second
// caller waits, then finds the node running and takes the comparison
// branch, and ZEPH.RSP is never replaced under a node that runs it. The
// profile is read first, since the lock is on the directory it names;
// both failures give the same codes, so the order does not show.
#include <errno.h>
#include <string.h>

#include "base/block_fields.h"
#include "verbs/verbs.h"
#include "config/config.h"
#include "node/services.h"
#include "verbs/start_zeph.h"
#include "verbs/verb_trace.h"

char defaultConfigName[ZEPH_CONFIG_NAME_MAX];
char activeConfigName[ZEPH_CONFIG_NAME_MAX];

// "node_call" of the kernel query: its result and, when it answered, the
// configuration names; a failed query is the verb's failure.
static void TraceKernelQuery(uint32_t rc, const char *defaultName, const char *activeName) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "node_call");
    TraceStr(&ev, "call", "QvkQueryServices");
    TraceInt(&ev, "rc", rc);
    if (defaultName) TraceStr(&ev, "default_config", defaultName);
    if (activeName) TraceStr(&ev, "active_config", activeName);
    TraceEmit(&ev);
    if (rc == QVK_RC_OK) return;
    TRACE_EVENT failure;
    if (!TraceFailureBegin(&failure, "the node's kernel query failed (is the node installed and "
                                     "its state readable?)"))
        return;
    TraceInt(&failure, "rc", rc);
    TraceEmit(&failure);
}

// The lock's failure event: the directory and why.
static void TraceLockFailure(const char *configPath, int err) {
    TRACE_EVENT ev;
    const char *message = err == EWOULDBLOCK
                              ? "another process held the configuration directory's lock past "
                                "the wait"
                              : "the configuration directory cannot be opened and locked";
    if (!TraceFailureBegin(&ev, message)) return;
    TraceStr(&ev, "file", configPath);
    char errText[128];
    TraceErrno(&ev, err, errText, sizeof errText);
    TraceEmit(&ev);
}

static void TraceBranch(const char *branch) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "branch");
    TraceStr(&ev, "branch", branch);
    TraceEmit(&ev);
}

// The node's default and active configuration names.
static VERB_STATUS QueryNodeConfigs(void) {
    QVKKERNELQSERV kernelData;
    memset(&kernelData, 0, sizeof kernelData);
    uint32_t datacnt = 1;
    const ZEPH_SERVICES *svc = GetServices();
    uint32_t rc = svc->query_services(svc->context, QVK_SERVICES_KERNEL, QVK_SERVICES_LEVEL,
                                      &kernelData, &datacnt);
    if (rc != QVK_RC_OK) {
        TraceKernelQuery(rc, nullptr, nullptr);
        return VERB_FAILED;
    }
    CopyTrimmedField(defaultConfigName, sizeof defaultConfigName,
                     (const unsigned char *)kernelData.DefCfgName, sizeof kernelData.DefCfgName);
    CopyTrimmedField(activeConfigName, sizeof activeConfigName,
                     (const unsigned char *)kernelData.ActCfgName, sizeof kernelData.ActCfgName);
    TraceKernelQuery(rc, defaultConfigName, activeConfigName);
    return VERB_OK;
}

void ProcessStartZEPH(START_ZEPH *vcbP) {
    const ZEPH_SERVICES *svc = GetServices();
    if (CompleteStartRequest(vcbP) != VERB_OK) return;
    char configPath[ZEPH_PATH_MAX];
    memset(configPath, 0, sizeof configPath);
    if (GetINIValue("QVCONFIGPATH", configPath) != INI_OK) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    configPath[sizeof configPath - 1] = '\0';
    uintptr_t lock = 0;
    errno = 0;
    if (svc->lock_directory(svc->context, configPath, ZEPH_START_LOCK_WAIT_MS, &lock) != 0) {
        TraceLockFailure(configPath, errno);
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    bool settle = false;
    if (QueryNodeConfigs() != VERB_OK)
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
    else if (activeConfigName[0] != '\0') {
        TraceBranch("compare");
        CompareRunningConfig(vcbP, configPath);
    } else {
        TraceBranch("start");
        settle = StartNodeWithConfig(vcbP, configPath) == VERB_OK;
    }
    // A directory replaced at its path while locked was not the one every
    // step worked on: what the verb did cannot be reported as done.
    if (svc->unlock_directory(svc->context, lock) != 0 && vcbP->primary_rc == PRC_OK) {
        TraceFailure("the configuration directory was replaced at its path while the verb held "
                     "its lock",
                     0);
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        settle = false;
    }
    // The node is active: the last fixed wait needs no lock.
    if (settle) svc->sleep_ms(svc->context, ZEPH_ACTIVE_SETTLE_MS);
}
