// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The response-file reader and rewriter on generated files of 1 KB, 1 MB
// and 100 MB. Read mode fills a START_ZEPH block; rewrite mode writes the
// temporary file, flushes it to disk and puts it in place as ZEPH.RSP.
// Both are timed in wall-clock time, since the flush waits for the disk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "bench/bench_dir.h"
#include "config/config.h"
#include "bench/start_block.h"

namespace {

uint64_t FileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

void Report(benchmark::State &state, const START_ZEPH &vcb, uint64_t bytes) {
    if (vcb.primary_rc != PRC_OK)
        state.SkipWithError(
            ("ParseConfig failed, secondary_rc " + std::to_string(vcb.secondary_rc)).c_str());
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes));
    state.counters["file_bytes"] = (double)bytes;
}

void BM_ReadConfig(benchmark::State &state, const char *name, uint64_t bytes) {
    std::string path = zephbench::EnsureResponseFile(name, bytes);
    uint64_t size = FileSize(path);
    START_ZEPH vcb = zephbench::MakeStartBlock();
    for (auto _ : state) {
        vcb.primary_rc = 0;
        vcb.secondary_rc = 0;
        ParseConfig(&vcb, zephbench::BenchDir().c_str(), name, RSP_READ, nullptr);
        benchmark::DoNotOptimize(&vcb);
        if (vcb.primary_rc != PRC_OK) break;
    }
    Report(state, vcb, size);
}
BENCHMARK_CAPTURE(BM_ReadConfig, 1KB, "R1KB", 1u << 10)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadConfig, 1MB, "R1MB", 1u << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadConfig, 100MB, "R100MB", 100u << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_RewriteConfig(benchmark::State &state, const char *name, uint64_t bytes) {
    std::string path = zephbench::EnsureResponseFile(name, bytes);
    uint64_t size = FileSize(path);
    START_ZEPH vcb = zephbench::MakeStartBlock();
    for (auto _ : state) {
        vcb.primary_rc = 0;
        vcb.secondary_rc = 0;
        ParseConfig(&vcb, zephbench::BenchDir().c_str(), name, RSP_REWRITE, nullptr);
        benchmark::DoNotOptimize(&vcb);
        if (vcb.primary_rc != PRC_OK) break;
    }
    Report(state, vcb, size);
}
BENCHMARK_CAPTURE(BM_RewriteConfig, 1KB, "R1KB", 1u << 10)->UseRealTime();
BENCHMARK_CAPTURE(BM_RewriteConfig, 1MB, "R1MB", 1u << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RewriteConfig, 100MB, "R100MB", 100u << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
