// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Completion of a START_ZEPH request in the caller's block: the name is
// checked and its wildcards filled from the local host's address, and the
// alias, the domain-name suffix and the timers get their defaults.
#include <string.h>

#include "base/block_fields.h"
#include "config/keyword_table.h"
#include "names/names.h"
#include "verbs/start_zeph.h"
#include "verbs/verb_trace.h"

// Every timer of the keyword table that the request leaves 0 gets the
// table's default.
static void DefaultTimers(START_ZEPH *vcbP) {
    for (const RSP_KEYWORD &row : rspKeywords) {
        if (row.kind != RSP_TIMER) continue;
        unsigned char *field = reinterpret_cast<unsigned char *>(vcbP) + row.offset;
        uint16_t value;
        static_assert(sizeof value == sizeof vcbP->conwait_secs, "timers are 16 bits");
        memcpy(&value, field, sizeof value);
        if (value != 0) continue;
        value = row.defaultValue;
        memcpy(field, &value, sizeof value);
    }
}

// Fills the '*' of the ASCII name from the local host's address and writes
// the completed name back. VERB_FAILED: no address to be had.
static VERB_STATUS FillWildcards(START_ZEPH *vcbP, unsigned char *tempFqCpName,
                                 unsigned char *netId, unsigned char *cpName) {
    char hostName[ZEPH_HOSTNAME_LEN];
    memset(hostName, 0, sizeof hostName);
    uint32_t ipAddr = 0;
    if (GetIpAddr(&ipAddr, hostName) != NAME_OK) return VERB_FAILED;
    SxMap(tempFqCpName, tempFqCpName, ZEPH_FQ_NAME_LEN, ipAddr, vcbP->ip_address_mask);
    (void)ParseFqName(tempFqCpName, netId, cpName);
    Asc2Bcd(vcbP->fqcp_name, tempFqCpName, ZEPH_FQ_NAME_LEN);
    return VERB_OK;
}

// A suffix is empty when its trimmed form is: all blanks and NULs, or a
// NUL first (the trimmed string then ends at once).
static void DefaultSuffix(START_ZEPH *vcbP) {
    if (vcbP->domain_name_suffix[0] != '\0' &&
        !IsBlankField(vcbP->domain_name_suffix, sizeof vcbP->domain_name_suffix))
        return;
    static_assert(sizeof ZEPH_DEFAULT_SNA_SUFFIX - 1 <= ZEPH_SUFFIX_LEN, "default suffix fits");
    memset(vcbP->domain_name_suffix, ' ', sizeof vcbP->domain_name_suffix);
    memcpy(vcbP->domain_name_suffix, ZEPH_DEFAULT_SNA_SUFFIX, sizeof ZEPH_DEFAULT_SNA_SUFFIX - 1);
}

VERB_STATUS CompleteStartRequest(START_ZEPH *vcbP) {
    unsigned char tempFqCpName[ZEPH_FQ_NAME_LEN];
    unsigned char netId[ZEPH_LU_NAME_LEN];
    unsigned char cpName[ZEPH_LU_NAME_LEN];
    Bcd2Asc(tempFqCpName, vcbP->fqcp_name, ZEPH_FQ_NAME_LEN);
    if (ParseFqName(tempFqCpName, netId, cpName) != NAME_OK) {
        TraceBadName("fqcp_name",
                     "the control point's name is not NETID.NAME: two parts of 1 to "
                     "8 name characters (A-Z, 0-9, @, #, $), neither beginning with "
                     "a digit, with '*' wildcards only in the name part and never "
                     "first",
                     vcbP->fqcp_name, sizeof vcbP->fqcp_name);
        SetReturnCodes(vcbP, PRC_PARAMETER_CHECK, SRC_BAD_FQCP_NAME);
        return VERB_FAILED;
    }
    if (memchr(tempFqCpName, '*', sizeof tempFqCpName) &&
        FillWildcards(vcbP, tempFqCpName, netId, cpName) != VERB_OK) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS);
        return VERB_FAILED;
    }
    static_assert(sizeof cpName == sizeof vcbP->cp_alias, "alias takes the whole name part");
    if (IsBlankField(vcbP->cp_alias, sizeof vcbP->cp_alias))
        memcpy(vcbP->cp_alias, cpName, sizeof vcbP->cp_alias);
    DefaultSuffix(vcbP);
    DefaultTimers(vcbP);
    return VERB_OK;
}
