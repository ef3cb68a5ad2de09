// The name planner of zephctl (tools/zephctl, built into zephctl_planner):
// names derived per second over a whole subnet, as `zephctl names` plans
// them without listing. One core; the figure is hosts named per second.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <string>

#include "planner.h"

namespace {

uint32_t Ip(const char *dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

void BM_Planner(benchmark::State &state, const char *tmpl, const char *mask, const char *subnet,
                unsigned prefix) {
    zephctl::PlanInput in;
    in.nameTemplate = tmpl;
    in.mask = Ip(mask);
    in.subnet = Ip(subnet);
    in.prefix = prefix;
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
// A /16 with names of their own, then a /8: the figure.
BENCHMARK_CAPTURE(BM_Planner, slash16_LU____, "LU****", "255.255.0.0", "10.1.0.0", 16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Planner, slash8_LU_____, "LU*****", "255.0.0.0", "10.0.0.0", 8)
    ->Unit(benchmark::kMillisecond);
// A /8 whose template is too short: names are shared, and the planner
// walks the subnet a second time for the examples.
BENCHMARK_CAPTURE(BM_Planner, slash8_shared_LU___, "LU***", "255.0.0.0", "10.0.0.0", 8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Planner, slash8_fq_NETA_LU_____, "NETA.LU*****", "255.0.0.0", "10.0.0.0", 8)
    ->Unit(benchmark::kMillisecond);

} // namespace
