// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Names and one-line meanings of the return codes, from the one list of
// them (return_codes.def). The library's own pairs come first; for the LU
// verbs, every other pair is the node's.
#include "tools/zephctl/report/return_codes.h"

#include <cstdio>

#include "api/ZEPHAPI.h"
#include "tools/code_table.h"
#include "tools/zephctl/report/node_codes.h"

namespace zephctl {

namespace {

using KnownPair = CodeRow;
// The library's pairs, from the one list of return codes.
const auto &libraryPairs = libraryCodeRows;

const char *PrimaryName(uint16_t primary) {
    for (const PrimaryRow &row : libraryPrimaryRows)
        if (row.value == primary) return row.name;
    return nullptr;
}

bool IsLuVerb(uint16_t opcode) {
    return opcode == OP_DEFINE_LOCAL_LU_ZEPH || opcode == OP_DEFINE_PARTNER_LU;
}

} // namespace

bool IsNoLocalAddress(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    return (opcode == OP_START_ZEPH || opcode == OP_DEFINE_LOCAL_LU_ZEPH) &&
           primaryRc == PRC_ZEPH_FAILURE && secondaryRc == SRC_NO_IP_ADDRESS;
}

// Loopback answers do not count: names filled from 127.0.1.1, which a stock
// host gives its own name, would be the same on every workstation.
std::string NoLocalAddressMeaning(const std::string &hostName) {
    if (hostName.empty())
        return "the name holds wildcards and the local host's name could not be obtained";
    return "the name holds wildcards and the local host's name \"" + hostName +
           "\" has no IPv4 address but loopback (127.0.0.0/8), or none: map \"" + hostName +
           "\" to this host's real address in /etc/hosts or DNS";
}

std::string Hex16(uint16_t v) {
    char buf[8];
    snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

std::string Hex32(uint32_t v) {
    char buf[12];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string CodePairName(const CodeDescription &d) {
    return d.primaryName + (d.secondaryName.empty() ? "" : "/" + d.secondaryName);
}

CodeDescription DescribeCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    for (const KnownPair &k : libraryPairs) {
        if ((k.opcode == 0 || k.opcode == opcode) && k.primary == primaryRc &&
            k.secondary == secondaryRc)
            return {k.primaryName, k.secondaryName, k.meaning, false,
                    ExitCodeForPrimary(primaryRc)};
    }
    if (IsLuVerb(opcode)) {
        // Past the library's checks the codes are whatever the node wrote.
        if (NodeCode n; FindNodeCode(primaryRc, secondaryRc, &n))
            return {n.primaryName, n.secondaryName, n.meaning, true, n.exitCode};
        const char *p = PrimaryName(primaryRc);
        return {p ? p : Hex16(primaryRc), secondaryRc ? Hex32(secondaryRc) : "",
                "reported by the node's APPC entry (a code zephctl does not know)", true,
                primaryRc == PRC_OK ? ExitOk : ExitFailure};
    }
    const char *p = PrimaryName(primaryRc);
    return {p ? p : Hex16(primaryRc), secondaryRc ? Hex32(secondaryRc) : "",
            "a code the library is not known to report", false, ExitCodeForPrimary(primaryRc)};
}

} // namespace zephctl
