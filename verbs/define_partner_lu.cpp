// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// DEFINE_PARTNER_LU (ZEPH form): checks the fully qualified partner LU
// name, fills its wildcards from the partner's address (its host name when
// given, else its address), defaults the alias, forces the default routing
// preference, and hands the block to the node's DEFINE_PARTNER_LU verb.
// The library's own failures come before anything is written.
#include "verbs/verbs.h"
#include "verbs/define_plan.h"
#include "verbs/lu_common.h"
#include "names/names.h"
#include "services/services.h"
#include "verbs/verb_trace.h"

// The overlay stands behind the alternate aliases; it need not be aligned
// in the caller's memory, so its fields are copied out.
static DEFINE_PARTNER_LU_ZEPH_OVERLAY ReadOverlay(const DEFINE_PARTNER_LU *vcbP) {
    DEFINE_PARTNER_LU_ZEPH_OVERLAY overlay;
    memcpy(&overlay,
           (const unsigned char *)vcbP + DEFINE_PARTNER_LU_OVERLAY_OFFSET(vcbP->num_of_alt_aliases),
           sizeof overlay);
    return overlay;
}

// The partner's address: its host name resolved when one is given (leading
// blanks are part of it), else partner_ip_addr when not 0.
static VERB_STATUS GetPartnerAddr(const DEFINE_PARTNER_LU_ZEPH_OVERLAY *overlay, uint32_t *ipAddr) {
    char hostName[ZEPH_HOSTNAME_LEN + 1];
    CopyTrimmedField(hostName, sizeof hostName, overlay->partner_hostname,
                     sizeof overlay->partner_hostname);
    if (hostName[0] != '\0') return GetIpAddr(ipAddr, hostName) == NAME_OK ? VERB_OK : VERB_FAILED;
    if (overlay->partner_ip_addr != 0) {
        *ipAddr = overlay->partner_ip_addr;
        return VERB_OK;
    }
    TraceFailure("the partner LU name has wildcards, but neither partner_hostname nor "
                 "partner_ip_addr gives the partner's address",
                 0);
    return VERB_FAILED;
}

VERB_STATUS PlanDefinePartnerLu(DEFINE_PARTNER_LU *vcbP) {
    unsigned char tempFqLuName[ZEPH_FQ_NAME_LEN];
    unsigned char netId[ZEPH_LU_NAME_LEN], luName[ZEPH_LU_NAME_LEN];
    Bcd2Asc(tempFqLuName, vcbP->fqplu_name, sizeof tempFqLuName);
    if (ParseFqName(tempFqLuName, netId, luName) != NAME_OK) {
        TraceBadName("fqplu_name",
                     "the partner LU name is not NETID.NAME: two parts of 1 to 8 "
                     "name characters (A-Z, 0-9, @, #, $), neither beginning with a "
                     "digit, with '*' wildcards only in the name part and never "
                     "first",
                     vcbP->fqplu_name, sizeof vcbP->fqplu_name);
        SetReturnCodes(vcbP, PRC_PARAMETER_CHECK, SRC_BAD_FQPLU_NAME);
        return VERB_FAILED;
    }

    if (HasWildcard(tempFqLuName, sizeof tempFqLuName)) {
        DEFINE_PARTNER_LU_ZEPH_OVERLAY overlay = ReadOverlay(vcbP);
        uint32_t ipAddr = 0;
        if (GetPartnerAddr(&overlay, &ipAddr) != VERB_OK) {
            SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS);
            return VERB_FAILED;
        }
        SxMap(tempFqLuName, tempFqLuName, sizeof tempFqLuName, ipAddr, overlay.ip_address_mask);
        (void)ParseFqName(tempFqLuName, netId, luName);
        Asc2Bcd(vcbP->fqplu_name, tempFqLuName, sizeof tempFqLuName);
    }

    if (IsBlankField(vcbP->plu_alias, sizeof vcbP->plu_alias))
        memcpy(vcbP->plu_alias, luName, sizeof vcbP->plu_alias);
    vcbP->default_routing_preference = 1;
    return VERB_OK;
}

void ProcessDefinePartnerLuZEPH(DEFINE_PARTNER_LU *vcbP) {
    if (PlanDefinePartnerLu(vcbP) != VERB_OK) return;
    vcbP->opcode = OP_NODE_DEFINE_PARTNER_LU;
    const ZEPH_SERVICES *svc = GetServices();
    svc->appc(svc->context, vcbP);
    TraceAppcCall(OP_NODE_DEFINE_PARTNER_LU, vcbP->primary_rc, vcbP->secondary_rc);
    vcbP->opcode = OP_DEFINE_PARTNER_LU;
}
