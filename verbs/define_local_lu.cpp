// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// DEFINE_LOCAL_LU_ZEPH: checks the LU name, fills its wildcards from the
// local host's address, defaults the alias, and hands the block to the
// node's DEFINE_LOCAL_LU verb. The library's own failures come before
// anything is written, so the block then stays as the caller wrote it.
#include "verbs/verbs.h"
#include "verbs/define_plan.h"
#include "verbs/lu_common.h"
#include "names/names.h"
#include "services/services.h"
#include "verbs/verb_trace.h"

VERB_STATUS PlanDefineLocalLu(DEFINE_LOCAL_LU_ZEPH *vcbP) {
    unsigned char tempLuName[ZEPH_LU_NAME_LEN];
    Bcd2Asc(tempLuName, vcbP->lu_name, sizeof tempLuName);
    if (ValidateLuName(tempLuName) != NAME_OK) {
        TraceBadName("lu_name",
                     "the LU name is not a left-aligned run of at most 8 name "
                     "characters (A-Z, 0-9, @, #, $) and '*' wildcards beginning "
                     "with neither a digit nor '*'",
                     vcbP->lu_name, sizeof vcbP->lu_name);
        SetReturnCodes(vcbP, PRC_PARAMETER_CHECK, SRC_BAD_LU_NAME);
        return VERB_FAILED;
    }

    if (HasWildcard(tempLuName, sizeof tempLuName)) {
        char hostName[ZEPH_LOCAL_HOSTNAME_MAX] = "";
        uint32_t ipAddr = 0;
        if (GetIpAddr(&ipAddr, hostName) != NAME_OK) {
            SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS);
            return VERB_FAILED;
        }
        SxMap(tempLuName, tempLuName, sizeof tempLuName, ipAddr, vcbP->ip_address_mask);
        Asc2Bcd(vcbP->lu_name, tempLuName, sizeof tempLuName);
    }

    if (IsBlankField(vcbP->lu_alias, sizeof vcbP->lu_alias))
        memcpy(vcbP->lu_alias, tempLuName, sizeof vcbP->lu_alias);
    return VERB_OK;
}

void ProcessDefineLocalLuZEPH(DEFINE_LOCAL_LU_ZEPH *vcbP) {
    if (PlanDefineLocalLu(vcbP) != VERB_OK) return;
    vcbP->opcode = OP_NODE_DEFINE_LOCAL_LU;
    const ZEPH_SERVICES *svc = GetServices();
    svc->appc(svc->context, vcbP);
    TraceAppcCall(OP_NODE_DEFINE_LOCAL_LU, vcbP->primary_rc, vcbP->secondary_rc);
    vcbP->opcode = OP_DEFINE_LOCAL_LU_ZEPH;
}
