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
#include <string.h>

#include "base/block_fields.h"
#include "verbs/verbs.h"
#include "config/config.h"
#include "node/services.h"
#include "verbs/start_zeph.h"

char defaultConfigName[ZEPH_CONFIG_NAME_MAX];
char activeConfigName[ZEPH_CONFIG_NAME_MAX];

// The node's default and active configuration names.
static VERB_STATUS QueryNodeConfigs(void) {
    QVKKERNELQSERV kernelData;
    memset(&kernelData, 0, sizeof kernelData);
    uint32_t datacnt = 1;
    const ZEPH_SERVICES *svc = GetServices();
    if (svc->query_services(svc->context, QVK_SERVICES_KERNEL, QVK_SERVICES_LEVEL, &kernelData,
                            &datacnt) != QVK_RC_OK)
        return VERB_FAILED;
    CopyTrimmedField(defaultConfigName, sizeof defaultConfigName,
                     (const unsigned char *)kernelData.DefCfgName, sizeof kernelData.DefCfgName);
    CopyTrimmedField(activeConfigName, sizeof activeConfigName,
                     (const unsigned char *)kernelData.ActCfgName, sizeof kernelData.ActCfgName);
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
    if (svc->lock_directory(svc->context, configPath, ZEPH_START_LOCK_WAIT_MS, &lock) != 0) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    bool settle = false;
    if (QueryNodeConfigs() != VERB_OK)
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
    else if (activeConfigName[0] != '\0')
        CompareRunningConfig(vcbP, configPath);
    else
        settle = StartNodeWithConfig(vcbP, configPath) == VERB_OK;
    // A directory replaced at its path while locked was not the one every
    // step worked on: what the verb did cannot be reported as done.
    if (svc->unlock_directory(svc->context, lock) != 0 && vcbP->primary_rc == PRC_OK) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        settle = false;
    }
    // The node is active: the last fixed wait needs no lock.
    if (settle) svc->sleep_ms(svc->context, ZEPH_ACTIVE_SETTLE_MS);
}
