// Completion of a START_ZEPH request in the caller's block: the name is
// checked and its wildcards filled from the local host's address, and the
// alias, the domain-name suffix and the timers get their defaults.
#include <string.h>

#include "api/block_fields.h"
#include "names/names.h"
#include "start_zeph.h"

char SnaSuffix[ZEPH_SUFFIX_LEN + 1];

static void DefaultTimer(uint16_t *timer, uint16_t value) {
    if (*timer == 0) *timer = value;
}

// Fills the '*' of the ASCII name from the local host's address and writes
// the completed name back. 0 done; nonzero: no address to be had.
static int FillWildcards(START_ZEPH *vcbP, unsigned char *tempFqCpName, unsigned char *netId,
                         unsigned char *cpName) {
    char hostName[ZEPH_HOSTNAME_LEN];
    memset(hostName, 0, sizeof hostName);
    uint32_t ipAddr = 0;
    if (GetIpAddr(&ipAddr, hostName) != 0) return 1;
    SxMap(tempFqCpName, tempFqCpName, ZEPH_FQ_NAME_LEN, ipAddr, vcbP->ip_address_mask);
    (void)ParseFqName(tempFqCpName, netId, cpName);
    Asc2Bcd(vcbP->fqcp_name, tempFqCpName, ZEPH_FQ_NAME_LEN);
    return 0;
}

static void DefaultSuffix(START_ZEPH *vcbP) {
    CopyTrimmedField(SnaSuffix, sizeof SnaSuffix, vcbP->domain_name_suffix,
                     sizeof vcbP->domain_name_suffix);
    if (SnaSuffix[0] != '\0') return;
    static_assert(sizeof ZEPH_DEFAULT_SNA_SUFFIX - 1 <= ZEPH_SUFFIX_LEN, "default suffix fits");
    memcpy(SnaSuffix, ZEPH_DEFAULT_SNA_SUFFIX, sizeof ZEPH_DEFAULT_SNA_SUFFIX);
    memset(vcbP->domain_name_suffix, ' ', sizeof vcbP->domain_name_suffix);
    memcpy(vcbP->domain_name_suffix, ZEPH_DEFAULT_SNA_SUFFIX, sizeof ZEPH_DEFAULT_SNA_SUFFIX - 1);
}

int CompleteStartRequest(START_ZEPH *vcbP) {
    unsigned char tempFqCpName[ZEPH_FQ_NAME_LEN];
    unsigned char netId[ZEPH_LU_NAME_LEN];
    unsigned char cpName[ZEPH_LU_NAME_LEN];
    Bcd2Asc(tempFqCpName, vcbP->fqcp_name, ZEPH_FQ_NAME_LEN);
    if (ParseFqName(tempFqCpName, netId, cpName) != 0) {
        SetStartCodes(vcbP, PRC_PARAMETER_CHECK, SRC_BAD_FQCP_NAME);
        return 1;
    }
    if (memchr(tempFqCpName, '*', sizeof tempFqCpName) &&
        FillWildcards(vcbP, tempFqCpName, netId, cpName) != 0) {
        SetStartCodes(vcbP, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS);
        return 1;
    }
    static_assert(sizeof cpName == sizeof vcbP->cp_alias, "alias takes the whole name part");
    if (IsBlankField(vcbP->cp_alias, sizeof vcbP->cp_alias))
        memcpy(vcbP->cp_alias, cpName, sizeof vcbP->cp_alias);
    DefaultSuffix(vcbP);
    DefaultTimer(&vcbP->connection_retry_secs, ZEPH_DEFAULT_CONNECTION_RETRY_SECS);
    DefaultTimer(&vcbP->unacked_dg_retry_secs, ZEPH_DEFAULT_UNACKED_DG_RETRY_SECS);
    DefaultTimer(&vcbP->unsent_dg_retry_secs, ZEPH_DEFAULT_UNSENT_DG_RETRY_SECS);
    DefaultTimer(&vcbP->inactivity_timer_secs, ZEPH_DEFAULT_INACTIVITY_TIMER_SECS);
    DefaultTimer(&vcbP->conwait_secs, ZEPH_DEFAULT_CONWAIT_SECS);
    return 0;
}
