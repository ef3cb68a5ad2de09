// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A scratch directory for the benchmarks' files, made once per run under
// $ZEPH_BENCH_DIR (or the system's temporary directory) and removed with
// everything in it when the run ends.
#pragma once

#include <cstdint>
#include <string>

namespace zephbench {

const std::string &BenchDir();

// Path of the generated response file NAME.RSP of about bytes bytes in
// BenchDir(), made on first use.
std::string EnsureResponseFile(const std::string &name, uint64_t bytes);

} // namespace zephbench
