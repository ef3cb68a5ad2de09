// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// return_codes.h - the names of a verb's return codes and what they mean,
// in one line each.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zephctl/cli/exit_codes.h"

namespace zephctl {

struct CodeDescription {
    std::string primaryName;    // "PRC_OK", or "node code" for the node's own
    std::string secondaryName;  // "SRC_VALUES_REPLACED", "" when 0
    std::string meaning;        // one line
    bool fromNode = false;      // the codes are the node's, not the library's
    ExitCode exitCode = ExitOk; // zephctl's exit status for them
};

// Describes the codes that a verb (by its opcode) left in its block.
CodeDescription DescribeCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc);

// The pair's names as one word: "PRC_OK", "PRC_PARAMETER_CHECK/SRC_BAD_NAME".
std::string CodePairName(const CodeDescription &d);

// True when the codes say that a wildcard name of the local host found no
// address: START_ZEPH or DEFINE_LOCAL_LU_ZEPH with SRC_NO_IP_ADDRESS.
bool IsNoLocalAddress(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc);
// The meaning for that failure, naming the local host's name (empty when
// it could not be had) and what to do about it.
std::string NoLocalAddressMeaning(const std::string &hostName);

// "0x0100" and "0xCA010000".
std::string Hex16(uint16_t v);
std::string Hex32(uint32_t v);

} // namespace zephctl
