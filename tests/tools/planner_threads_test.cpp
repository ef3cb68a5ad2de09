// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The planner on several threads: the same plan, shared-name examples and
// their order included, whatever the number of threads, and as many
// threads as the process may use when left to choose.
#include <arpa/inet.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zephctl/planner/planner.h"
#include "tools/zephctl/planner/planner_threads.h"

using namespace zephctl;

namespace {

// A threads value of 0 leaves the number to the planner. Fifty names with up to six hosts each
// give the comparison enough entries to show a merge in the wrong order.
PlanInput Input(const char *tmpl, const char *mask, const char *cidr, unsigned threads) {
    PlanInput in;
    in.nameTemplate = tmpl;
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, mask, &a), 1);
    in.mask = a.s_addr;
    EXPECT_TRUE(ParseCidr(cidr, in.subnet, in.prefix)) << cidr;
    in.maxExamples = 50;
    in.hostsPerExample = 6;
    in.threads = threads;
    return in;
}

// Names, counts and example hosts are compared position by position, so the same shared names in
// another order count as a difference.
void ExpectSamePlan(const Plan &a, const Plan &b, const std::string &what) {
    EXPECT_EQ(a.wildcards, b.wildcards) << what;
    EXPECT_EQ(a.hosts, b.hosts) << what;
    EXPECT_EQ(a.distinctNames, b.distinctNames) << what;
    EXPECT_EQ(a.sharedNames, b.sharedNames) << what;
    EXPECT_EQ(a.hostsSharing, b.hostsSharing) << what;
    EXPECT_EQ(a.coveringBits, b.coveringBits) << what;
    // This one is fatal because the loop indexes both lists by a's size. It leaves only this
    // function; the calling test goes on.
    ASSERT_EQ(a.shared.size(), b.shared.size()) << what;
    for (size_t i = 0; i < a.shared.size(); i++) {
        EXPECT_EQ(a.shared[i].name, b.shared[i].name) << what << " #" << i;
        EXPECT_EQ(a.shared[i].hosts, b.shared[i].hosts) << what << " #" << i;
        EXPECT_EQ(a.shared[i].examples, b.shared[i].examples) << what << " #" << i;
    }
}

struct Case {
    const char *tmpl, *mask, *cidr;
};
const Case cases[] = {
    {"LU***", "255.0.0.0", "10.0.0.0/12"},        // every name shared
    {"LU****", "255.0.255.0", "10.0.0.0/14"},     // non-contiguous: bits uncovered
    {"LU****", "255.128.0.0", "10.0.0.0/12"},     // shared only past the middle
    {"LU*****", "170.85.170.85", "10.0.0.0/14"},  // every other bit a host bit
    {"NETA.C****", "255.240.0.0", "10.0.0.0/12"}, // unique
    {"LU**", "255.255.255.0", "10.1.0.0/16"},
};

} // namespace

// The run on one thread is the reference. The counts include 3 and 7, which do not divide a
// power-of-two range evenly, and 0 for the planner's own choice.
TEST(PlannerThreads, SamePlanWhateverTheNumberOfThreads) {
    for (const Case &c : cases) {
        Plan one;
        ASSERT_EQ(MakePlan(Input(c.tmpl, c.mask, c.cidr, 1), one), PlanResult::Ok);
        for (unsigned threads : {2u, 3u, 7u, 16u, 0u}) {
            Plan many;
            ASSERT_EQ(MakePlan(Input(c.tmpl, c.mask, c.cidr, threads), many), PlanResult::Ok);
            ExpectSamePlan(one, many,
                           std::string(c.tmpl) + " " + c.mask + " " + c.cidr + " threads " +
                               std::to_string(threads));
        }
    }
}

TEST(PlannerThreads, SharedNamesOfASlash8OnEveryCore) {
    // A /8 whose template takes 15 of the 24 varying bits: 32768 names of
    // 512 hosts each.
    Plan one, all;
    ASSERT_EQ(MakePlan(Input("LU***", "255.0.0.0", "10.0.0.0/8", 1), one), PlanResult::Ok);
    ASSERT_EQ(MakePlan(Input("LU***", "255.0.0.0", "10.0.0.0/8", 0), all), PlanResult::Ok);
    // 2^24 addresses less the network and broadcast ones.
    EXPECT_EQ(one.hosts, 16777214u);
    EXPECT_EQ(one.distinctNames, 32768u);
    EXPECT_EQ(one.sharedNames, 32768u);
    ASSERT_EQ(one.shared.size(), 50u);
    EXPECT_EQ(one.shared[0].name, "LU001");
    EXPECT_EQ(one.shared[0].hosts, 512u);
    EXPECT_EQ(one.shared.back().hosts, 512u);
    ExpectSamePlan(one, all, "/8");
}

// The process's own allowed set is read, narrowed, and put back before the results are judged.
TEST(PlannerThreads, HonoursTheCoresTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCores(), (unsigned)CPU_COUNT(&before));
    // Keep two of the allowed cores (or the one there is).
    cpu_set_t two;
    CPU_ZERO(&two);
    // May end at 1 on a machine with a single allowed core, so the check is against kept and not
    // against 2.
    unsigned kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; cpu++)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            kept++;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned usable = UsableCores();
    Plan one, chosen;
    // The results are stored and asserted only after the old set is restored: a fatal assertion
    // here would return with the narrowed set in force for the tests that follow.
    const PlanResult r1 = MakePlan(Input("LU****", "255.0.255.0", "10.0.0.0/12", 1), one);
    const PlanResult r2 = MakePlan(Input("LU****", "255.0.255.0", "10.0.0.0/12", 0), chosen);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable, kept);
    ASSERT_EQ(r1, PlanResult::Ok);
    ASSERT_EQ(r2, PlanResult::Ok);
    ExpectSamePlan(one, chosen, "two cores");
}

TEST(PlannerThreads, RunsEachChunkOnceAndPassesAFailureOn) {
    // Chunks run on several threads at once, hence the atomic counters. Requiring exactly 1
    // catches a skipped chunk as well as one taken twice.
    std::vector<std::atomic<int>> runs(1000);
    RunChunks(runs.size(), 7, [&](uint64_t c) { runs[c]++; });
    for (size_t c = 0; c < runs.size(); c++)
        ASSERT_EQ(runs[c].load(), 1) << c;

    std::atomic<int> few{0};
    // With more threads than chunks the surplus threads must find nothing to do, and each of the
    // three chunks still runs once.
    RunChunks(3, 16, [&](uint64_t) { few++; });
    EXPECT_EQ(few.load(), 3);

    // An exception that escaped a thread's function would end the process, so RunChunks has to
    // carry it back and throw it in the caller. Chunk 500 lies mid-range, with work on both sides
    // of it.
    EXPECT_THROW(RunChunks(1000, 4,
                           [](uint64_t c) {
                               if (c == 500) throw std::runtime_error("chunk 500");
                           }),
                 std::runtime_error);
}
