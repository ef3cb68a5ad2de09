// START_ZEPH: completes the request in the caller's block, asks the node
// for its configurations and the profile for their directory, then either
// compares the request with the running configuration or brings the node
// up with ZEPH.RSP. Every outcome is reported in the block.
#include <string.h>

#include "api/block_fields.h"
#include "api/verbs.h"
#include "config/config.h"
#include "node/services.h"
#include "start_zeph.h"

char defaultConfigName[ZEPH_CONFIG_NAME_MAX];
char activeConfigName[ZEPH_CONFIG_NAME_MAX];

// The node's default and active configuration names. 0 done.
static int QueryNodeConfigs(void) {
    QVKKERNELQSERV kernelData;
    memset(&kernelData, 0, sizeof kernelData);
    uint32_t datacnt = 1;
    if (GetServices()->query_services(QVK_SERVICES_KERNEL, QVK_SERVICES_LEVEL, &kernelData,
                                      &datacnt) != 0)
        return 1;
    CopyTrimmedField(defaultConfigName, sizeof defaultConfigName,
                     (const unsigned char *)kernelData.DefCfgName, sizeof kernelData.DefCfgName);
    CopyTrimmedField(activeConfigName, sizeof activeConfigName,
                     (const unsigned char *)kernelData.ActCfgName, sizeof kernelData.ActCfgName);
    return 0;
}

void ProcessStartZEPH(START_ZEPH *vcbP) {
    if (CompleteStartRequest(vcbP) != 0) return;
    if (QueryNodeConfigs() != 0) {
        SetStartCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    char configPath[ZEPH_PATH_MAX];
    memset(configPath, 0, sizeof configPath);
    if (GetINIValue("QVCONFIGPATH", configPath) != INI_OK) {
        SetStartCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    configPath[sizeof configPath - 1] = '\0';
    if (activeConfigName[0] != '\0')
        CompareRunningConfig(vcbP, configPath);
    else
        StartNodeWithConfig(vcbP, configPath);
}
