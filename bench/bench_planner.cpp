// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The name planner of zephctl (tools/zephctl, built into zephctl_planner):
// names derived per second over a whole subnet, as `zephctl names` plans
// them without listing. The figure is hosts named per second. The _1thread cases
// run on one thread (bench/planner pins them to one core); the _threads cases
// on as many threads as the process may use, as zephctl does.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/zephctl/planner/planner.h"

namespace {

uint32_t Ip(const char *dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

void BM_Planner(benchmark::State &state, const char *tmpl, const char *mask, const char *subnet,
                unsigned prefix, unsigned threads) {
    zephctl::PlanInput in;
    in.nameTemplate = tmpl;
    in.mask = Ip(mask);
    in.subnet = Ip(subnet);
    in.prefix = prefix;
    in.threads = threads;
    zephctl::Plan plan;
    uint64_t hosts = 0;
    for (auto _ : state) {
        if (zephctl::MakePlan(in, plan) != zephctl::PlanResult::Ok) {
            state.SkipWithError("MakePlan failed");
            break;
        }
        hosts += plan.hosts;
        benchmark::DoNotOptimize(plan.distinctNames);
    }
    state.SetItemsProcessed((int64_t)hosts);
    state.counters["names_per_s"] = benchmark::Counter((double)hosts, benchmark::Counter::kIsRate);
    state.counters["hosts"] = (double)plan.hosts;
    state.counters["shared_names"] = (double)plan.sharedNames;
}
// A /16 with names of their own, then a /8: the figures of bench/README.md.
BENCHMARK_CAPTURE(BM_Planner, slash16_unique_1thread, "LU****", "255.255.0.0", "10.1.0.0", 16, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Planner, slash8_unique_1thread, "LU*****", "255.0.0.0", "10.0.0.0", 8, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Planner, slash8_unique_threads, "LU*****", "255.0.0.0", "10.0.0.0", 8, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A /8 whose template is too short: names are shared, and the planner
// walks the subnet again for the examples.
BENCHMARK_CAPTURE(BM_Planner, slash8_shared_1thread, "LU***", "255.0.0.0", "10.0.0.0", 8, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Planner, slash8_shared_threads, "LU***", "255.0.0.0", "10.0.0.0", 8, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A non-contiguous mask: the third octet is not covered, names are shared.
BENCHMARK_CAPTURE(BM_Planner, slash8_gapped_1thread, "LU****", "255.0.255.0", "10.0.0.0", 8, 1)
    ->Unit(benchmark::kMillisecond);
// The floor: the least a walk that keeps one bit per name can do, one
// host at a time, for a /8 under 255.0.0.0 where the key is the address
// itself: no look-up, the bits of one bitmap word gathered in registers
// and stored once, as the planner does, but without atomic steps.
void BM_PlannerFloor(benchmark::State &state) {
    const uint64_t hosts = (uint64_t(1) << 24) - 2;
    std::vector<uint64_t> seen(uint64_t(1) << 18), shared(uint64_t(1) << 18);
    uint64_t total = 0;
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), 0);
        std::fill(shared.begin(), shared.end(), 0);
        uint64_t word = 0, once = 0, twice = 0;
        auto flush = [&] {
            shared[word] |= twice | (seen[word] & once);
            seen[word] |= once;
        };
        for (uint64_t a = 1; a <= hosts; a++) {
            if ((a >> 6) != word) [[unlikely]] {
                flush();
                word = a >> 6;
                once = twice = 0;
            }
            const uint64_t bit = uint64_t(1) << (a & 63);
            twice |= once & bit;
            once |= bit;
        }
        flush();
        uint64_t distinct = 0;
        for (uint64_t w : seen)
            distinct += (uint64_t)__builtin_popcountll(w);
        benchmark::DoNotOptimize(distinct);
        benchmark::DoNotOptimize(shared.data());
        total += hosts;
    }
    state.SetItemsProcessed((int64_t)total);
    state.counters["names_per_s"] = benchmark::Counter((double)total, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlannerFloor)->Name("BM_PlannerFloor/slash8_1thread")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Planner, slash8_fq_1thread, "NETA.LU*****", "255.0.0.0", "10.0.0.0", 8, 1)
    ->Unit(benchmark::kMillisecond);

} // namespace
