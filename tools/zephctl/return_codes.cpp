// Names and one-line meanings of the return codes. The library's own pairs
// come first; for the LU verbs, every other pair is the node's.
#include "tools/zephctl/return_codes.h"

#include <cstdio>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/node_codes.h"

namespace zephctl {

namespace {

// Turns the pair of return codes a verb left behind into names, a one-line meaning and an exit
// status. DescribeCodes tries libraryPairs first, then for the two LU verbs the node's codes
// through FindNodeCode, and at last falls back to a known primary name or plain hex, so no pair
// goes without a description. IsNoLocalAddress and NoLocalAddressMeaning let a caller swap in a
// meaning that names the host. Nothing here keeps state between calls.
struct KnownPair {
    uint16_t opcode; // 0: any verb
    uint16_t primary;
    uint32_t secondary;
    // None of the three texts may be null, because DescribeCodes builds strings from them; a row
    // without a secondary name holds "".
    const char *primaryName;
    const char *secondaryName;
    const char *meaning;
};

// The first matching row wins. A pair is listed for each verb that reports it, as its meaning can
// differ: SRC_NO_IP_ADDRESS concerns the local host for two verbs and the partner for
// OP_DEFINE_PARTNER_LU. A row added for an LU verb hides a node code with the same pair.
const KnownPair libraryPairs[] = {
    {OP_START_ZEPH, PRC_OK, 0, "PRC_OK", "",
     "the node is active with the requested ZEPH configuration"},
    {OP_START_ZEPH, PRC_OK, SRC_VALUES_REPLACED, "PRC_OK", "SRC_VALUES_REPLACED",
     "the node already runs a configuration that differs; the running values replaced the "
     "request's and nothing was changed at the node"},
    {OP_STOP_ZEPH, PRC_OK, 0, "PRC_OK", "",
     "the node's stop command has run (STOP_ZEPH reports no failure of its own)"},
    {OP_DEFINE_LOCAL_LU_ZEPH, PRC_OK, 0, "PRC_OK", "", "the node accepted the local LU"},
    {OP_DEFINE_PARTNER_LU, PRC_OK, 0, "PRC_OK", "", "the node accepted the partner LU"},
    {OP_START_ZEPH, PRC_PARAMETER_CHECK, SRC_BAD_FQCP_NAME, "PRC_PARAMETER_CHECK",
     "SRC_BAD_FQCP_NAME",
     "fqcp_name is not a valid fully qualified name (NETID.NAME, 1 to 8 of A-Z 0-9 $ # @ each, "
     "no leading digit, '*' only in the name and not first)"},
    {OP_DEFINE_LOCAL_LU_ZEPH, PRC_PARAMETER_CHECK, SRC_BAD_LU_NAME, "PRC_PARAMETER_CHECK",
     "SRC_BAD_LU_NAME",
     "lu_name is not a valid LU name (up to 8 of A-Z 0-9 $ # @, no leading digit, '*' not first)"},
    {OP_DEFINE_PARTNER_LU, PRC_PARAMETER_CHECK, SRC_BAD_FQPLU_NAME, "PRC_PARAMETER_CHECK",
     "SRC_BAD_FQPLU_NAME",
     "fqplu_name is not a valid fully qualified name (NETID.NAME, 1 to 8 of A-Z 0-9 $ # @ each, "
     "no leading digit, '*' only in the name and not first)"},
    {OP_START_ZEPH, PRC_ZEPH_FAILURE, SRC_NOT_CONFIGURED, "PRC_ZEPH_FAILURE", "SRC_NOT_CONFIGURED",
     "the node's running configuration lacks the KORVEL or the LOCAL_CP section"},
    {OP_START_ZEPH, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED, "PRC_ZEPH_FAILURE", "SRC_CONFIG_FAILED",
     "the node could not be configured or started: its kernel query, the profile QV.INI along "
     "DPATH, a response file, the setup tool or the status query failed"},
    {OP_START_ZEPH, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS, "PRC_ZEPH_FAILURE", "SRC_NO_IP_ADDRESS",
     "the name holds wildcards and the local host's IP address could not be found"},
    {OP_DEFINE_LOCAL_LU_ZEPH, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS, "PRC_ZEPH_FAILURE",
     "SRC_NO_IP_ADDRESS",
     "the name holds wildcards and the local host's IP address could not be found"},
    {OP_DEFINE_PARTNER_LU, PRC_ZEPH_FAILURE, SRC_NO_IP_ADDRESS, "PRC_ZEPH_FAILURE",
     "SRC_NO_IP_ADDRESS",
     "the name holds wildcards and the partner has no address: its host name does not resolve, "
     "or neither a host name nor an address was given"},
    {0, PRC_INVALID_VERB, 0, "PRC_INVALID_VERB", "", "the library does not know the opcode"},
};

// Gives nullptr for a code outside these four; callers must test for it before making a string and
// then show hex instead.
const char *PrimaryName(uint16_t primary) {
    switch (primary) {
    case PRC_OK:
        return "PRC_OK";
    case PRC_PARAMETER_CHECK:
        return "PRC_PARAMETER_CHECK";
    case PRC_ZEPH_FAILURE:
        return "PRC_ZEPH_FAILURE";
    case PRC_INVALID_VERB:
        return "PRC_INVALID_VERB";
    default:
        return nullptr;
    }
}

// The verbs whose codes may come from the node, so that an unmatched pair is looked up among the
// node's codes.
bool IsLuVerb(uint16_t opcode) {
    return opcode == OP_DEFINE_LOCAL_LU_ZEPH || opcode == OP_DEFINE_PARTNER_LU;
}

} // namespace

// OP_DEFINE_PARTNER_LU is left out on purpose of meaning: the same codes there speak of the
// partner's address, and advice about the local host would mislead.
bool IsNoLocalAddress(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    return (opcode == OP_START_ZEPH || opcode == OP_DEFINE_LOCAL_LU_ZEPH) &&
           primaryRc == PRC_ZEPH_FAILURE && secondaryRc == SRC_NO_IP_ADDRESS;
}

// Loopback answers do not count: names filled from 127.0.1.1, which a stock
// host gives its own name, would be the same on every workstation.
std::string NoLocalAddressMeaning(const std::string &hostName) {
    // Without a name the advice below would tell the user to map "" to an address.
    if (hostName.empty())
        return "the name holds wildcards and the local host's name could not be obtained";
    return "the name holds wildcards and the local host's name \"" + hostName +
           "\" has no IPv4 address but loopback (127.0.0.0/8), or none: map \"" + hostName +
           "\" to this host's real address in /etc/hosts or DNS";
}

// Two characters, four digits and the closing null take 7 of the 8 bytes. Leading zeros are kept:
// 0x100 gives "0x0100".
std::string Hex16(uint16_t v) {
    char buf[8];
    snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// Eight digits make 11 bytes with the prefix and the null, within the 12.
std::string Hex32(uint32_t v) {
    char buf[12];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

CodeDescription DescribeCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    for (const KnownPair &k : libraryPairs) {
        // All three values must match, the opcode 0 standing for any. OP_START_ZEPH with PRC_OK
        // and SRC_VALUES_REPLACED passes over the first row, whose secondary is 0, and takes the
        // second; OP_DEFINE_PARTNER_LU with that pair matches no row and goes on below.
        if ((k.opcode == 0 || k.opcode == opcode) && k.primary == primaryRc &&
            k.secondary == secondaryRc)
            return {k.primaryName, k.secondaryName, k.meaning, false,
                    ExitCodeForPrimary(primaryRc)};
    }
    // Reached only when no library row matched, so a pair found in both tables is described as the
    // library's.
    if (IsLuVerb(opcode)) {
        // Past the library's checks the codes are whatever the node wrote.
        if (const NodeCode *n = FindNodeCode(primaryRc, secondaryRc))
            return {n->primaryName, n->secondaryName, n->meaning, true, n->exitCode};
        const char *p = PrimaryName(primaryRc);
        // A zero secondary code keeps an empty name, which the text report then omits. PRC_OK
        // still counts as success here, even with an unknown secondary code.
        return {p ? p : Hex16(primaryRc), secondaryRc ? Hex32(secondaryRc) : "",
                "reported by the node's APPC entry (a code zephctl does not know)", true,
                primaryRc == PRC_OK ? ExitOk : ExitFailure};
    }
    // For the other verbs fromNode stays false. A known primary code keeps its name: PRC_OK with
    // secondary 0x12 gives "PRC_OK" and "0x00000012".
    const char *p = PrimaryName(primaryRc);
    return {p ? p : Hex16(primaryRc), secondaryRc ? Hex32(secondaryRc) : "",
            "a code the library is not known to report", false, ExitCodeForPrimary(primaryRc)};
}

} // namespace zephctl
