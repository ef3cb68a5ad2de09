// Comparison branch of START_ZEPH: the node already runs a configuration.
// Its response file is read into a block of its own; every field of the
// request that differs is replaced by the running value. Nothing is
// written and the node is not touched.
#include <string.h>

#include "config/config.h"
#include "start_zeph.h"

// Takes over one field when its bytes differ; 1 when it did.
static int ReplaceIfDifferent(void *field, const void *running, size_t size) {
    if (memcmp(field, running, size) == 0) return 0;
    memcpy(field, running, size);
    return 1;
}

#define REPLACE_FIELD(f) ReplaceIfDifferent(&vcbP->f, &runningVcb.f, sizeof vcbP->f)

void CompareRunningConfig(START_ZEPH *vcbP, const char *configPath) {
    START_ZEPH runningVcb;
    memset(&runningVcb, 0, sizeof runningVcb);
    ParseConfig(&runningVcb, configPath, activeConfigName, nullptr);
    if (runningVcb.primary_rc != PRC_OK) {
        SetStartCodes(vcbP, runningVcb.primary_rc, runningVcb.secondary_rc);
        return;
    }
    if (!foundKorvel || !foundLocalCp) {
        SetStartCodes(vcbP, PRC_ZEPH_FAILURE, SRC_NOT_CONFIGURED);
        return;
    }
    int replaced = 0;
    replaced |= REPLACE_FIELD(fqcp_name);
    replaced |= REPLACE_FIELD(cp_alias);
    replaced |= REPLACE_FIELD(connection_retry_secs);
    replaced |= REPLACE_FIELD(unacked_dg_retry_secs);
    replaced |= REPLACE_FIELD(unsent_dg_retry_secs);
    replaced |= REPLACE_FIELD(inactivity_timer_secs);
    replaced |= REPLACE_FIELD(conwait_secs);
    replaced |= REPLACE_FIELD(domain_name_suffix);
    if (replaced) vcbP->secondary_rc = SRC_VALUES_REPLACED;
}
