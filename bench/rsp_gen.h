// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Generator of realistic response files for the benchmarks and the compare
// script: top-level sections (LOCAL_CP, SNA_DEFAULTS, KORVEL among them),
// comment and blank lines, nested sections, and keyword = value lines of
// mixed length, all ending in CR LF as the node writes them.
#pragma once

#include <cstdint>
#include <string>

namespace zephbench {

// The values the generated LOCAL_CP and KORVEL sections hold.
inline constexpr const char *kGenCpName = "NETA.CP01";
inline constexpr const char *kGenCpAlias = "CP01";
inline constexpr const char *kGenSuffix = "sna.example.com";

// The text of a response file of at least targetBytes bytes (the fixed
// head and tail alone make about 900 bytes). Same seed, same text.
std::string GenerateResponseText(uint64_t targetBytes, uint32_t seed = 1);

// Writes such a file to path, streaming it in chunks so that files of any
// size can be made. Returns 0 on success, -1 on a failed write.
int WriteResponseFile(const std::string &path, uint64_t targetBytes, uint32_t seed = 1);

} // namespace zephbench
