// return_codes.h - the names of a verb's return codes and what they mean,
// in one line each.
#pragma once

#include <cstdint>
#include <string>

#include "exit_codes.h"

namespace zephctl {

struct CodeDescription {
    std::string primaryName;   // "PRC_OK", or "node code" for the node's own
    std::string secondaryName; // "SRC_VALUES_REPLACED", "" when 0
    std::string meaning;       // one line
    bool fromNode;             // the codes are the node's, not the library's
    ExitCode exitCode;         // zephctl's exit status for them
};

// Describes the codes that a verb (by its opcode) left in its block.
CodeDescription DescribeCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc);

// "0x0100" and "0xCA010000".
std::string Hex16(uint16_t v);
std::string Hex32(uint32_t v);

} // namespace zephctl
