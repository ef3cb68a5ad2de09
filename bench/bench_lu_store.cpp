// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// DEFINE_PARTNER_LU through ZEPHAPI into the stand-in node, which keeps it
// in its LU store, durable when the verb returns: the cost of one define
// with 2 200 and with 22 000 partner LUs held, against one fsync'd append
// of a record of the same size to a file of the same file system.
//
// Each iteration is one round: 20 defines in the home of 2 200, 20 in the
// home of 22 000 and 20 appends, so a change in the machine's load falls
// on all three alike. The counters are medians over the rounds (µs) and their
// ratios; the targets are at_22000 / at_2200 <= 1.5 and at_22000 / append
// <= 1.2 (one define costs one sync). first_in_process_us is the first
// define in a new process (a fork, whose store is opened anew);
// open_over_append what the opening adds, against the append (target <= 3). find_*_us is a lookup by alternate alias in each home (no
// target: it shows the lookups' cost with the LUs held). bytes_per_lu is
// what a list of the 22 000 partner LUs takes in
// memory, each with one alternate alias (mallinfo2, allocated bytes).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "base/monotonic_ms.h"
#include "bench/bench_dir.h"
#include "names/names.h"
#include "standin/lu_store.h"
#include "standin/node_home.h"

namespace {

void FillEbcdic(unsigned char *field, size_t width, const char *ascii) {
    std::string s(ascii);
    s.resize(width, ' ');
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

// A block of DEFINE_PARTNER_LU with one alternate alias, as a fleet's
// central node defines its partners.
std::vector<unsigned char> PartnerBlock(const char *fqName, const char *alias, const char *alt) {
    std::vector<unsigned char> buf(DEFINE_PARTNER_LU_SIZE(1), 0);
    DEFINE_PARTNER_LU b;
    std::memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_PARTNER_LU;
    FillEbcdic(b.fqplu_name, sizeof b.fqplu_name, fqName);
    std::memset(b.plu_alias, ' ', sizeof b.plu_alias);
    std::memcpy(b.plu_alias, alias, std::strlen(alias));
    b.num_of_alt_aliases = 1;
    std::memcpy(buf.data(), &b, sizeof b);
    unsigned char *a = buf.data() + sizeof b;
    std::memset(a, ' ', DEFINE_PARTNER_LU_ALIAS_LEN);
    std::memcpy(a, alt, std::strlen(alt));
    DEFINE_PARTNER_LU_ZEPH_OVERLAY o;
    std::memset(&o, 0, sizeof o);
    std::memset(o.partner_hostname, ' ', sizeof o.partner_hostname);
    std::memcpy(buf.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(1), &o, sizeof o);
    return buf;
}

uint16_t PrimaryRc(const void *vcb) {
    uint16_t rc;
    std::memcpy(&rc, (const char *)vcb + offsetof(APPC_HDR, primary_rc), sizeof rc);
    return rc;
}

void Names(int i, char *name, char *alias, char *alt) {
    i %= 10000000;
    std::snprintf(name, 18, "NETB.P%07d", i);
    std::snprintf(alias, 9, "P%07d", i);
    std::snprintf(alt, 9, "Q%07d", i);
}

// A node home holding n partner LUs, filled in one transaction.
std::string HomeWith(int n) {
    std::string home = zephbench::BenchDir() + "/home" + std::to_string(n);
    if (InitNodeHome(home.c_str(), "BENCH") != NODE_HOME_OK) {
        std::fprintf(stderr, "%s: no node home\n", home.c_str());
        std::exit(1);
    }
    std::vector<NodeLuStep> steps(n);
    for (int i = 0; i < n; ++i) {
        char alt[9];
        steps[i].action = NODE_STEP_DEFINE_PARTNER;
        Names(i, steps[i].partner.fqplu_name, steps[i].partner.plu_alias, alt);
        steps[i].partner.alt_aliases = {alt};
    }
    std::vector<int> results;
    if (RunLuSteps(home.c_str(), steps, &results, true) != NODE_HOME_OK ||
        std::count(results.begin(), results.end(), NODE_HOME_OK) != n) {
        std::fprintf(stderr, "%s: could not define %d partner LUs\n", home.c_str(), n);
        std::exit(1);
    }
    return home;
}

// One define of a new partner LU in home (DPATH names it); its time in µs.
double DefineOne(const std::string &home, int i) {
    setenv("DPATH", home.c_str(), 1);
    char name[18], alias[9], alt[9];
    Names(i, name, alias, alt);
    std::vector<unsigned char> vcb = PartnerBlock(name, alias, alt);
    uint64_t t0 = MonotonicUs();
    ZEPHAPI(vcb.data());
    uint64_t t1 = MonotonicUs();
    return PrimaryRc(vcb.data()) == PRC_OK ? (double)(t1 - t0) : -1.0;
}

// One lookup of a partner LU held, by its alternate alias (the longer of
// the node's lookups: alias first, then alternate alias); its time in µs.
double FindOne(const std::string &home, int i) {
    char name[18], alias[9], alt[9];
    Names(i, name, alias, alt);
    NodePartnerLu lu;
    int found = 0;
    uint64_t t0 = MonotonicUs();
    int rc = FindPartnerLuByAlias(home.c_str(), alt, &lu, &found);
    uint64_t t1 = MonotonicUs();
    return rc == NODE_HOME_OK && found ? (double)(t1 - t0) : -1.0;
}

// The first define in a new process (a fork that opens the store anew, as
// a define-* or an apply does): its time in µs, measured in the child.
double DefineFirstInProcess(const std::string &home, int i) {
    int p[2];
    if (pipe(p) != 0) return -1.0;
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        double us = DefineOne(home, i);
        _exit(write(p[1], &us, sizeof us) == (ssize_t)sizeof us ? 0 : 1);
    }
    close(p[1]);
    double us = -1.0;
    if (pid < 0 || read(p[0], &us, sizeof us) != (ssize_t)sizeof us) us = -1.0;
    close(p[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return us;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

size_t Allocated() {
    return mallinfo2().uordblks;
}

void BM_StandinDefinePartnerLu(benchmark::State &state) {
    const int small = 2200, large = 22000;
    const std::string homeSmall = HomeWith(small), homeLarge = HomeWith(large);
    const std::string appendPath = zephbench::BenchDir() + "/append.log";
    int fd = open(appendPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The record a define adds: a partner's name, alias and one alternate.
    const std::string record = "name=NETB.P0000000 alias=P0000000 routing=0 alts=Q0000000\n";
    // A block of defines in one home, then one in the other: a process
    // that defines many LUs (zephctl apply) does so in one home.
    const int perBlock = 20;
    std::vector<double> atSmall, atLarge, append, findSmall, findLarge, first;
    int next = large;
    for (auto _ : state) {
        for (int i = 0; i < perBlock; ++i)
            atSmall.push_back(DefineOne(homeSmall, next + i));
        for (int i = 0; i < perBlock; ++i)
            atLarge.push_back(DefineOne(homeLarge, next + i));
        for (int i = 0; i < perBlock; ++i)
            findSmall.push_back(FindOne(homeSmall, (next + 7 * i) % small));
        for (int i = 0; i < perBlock; ++i)
            findLarge.push_back(FindOne(homeLarge, (next + 7 * i) % large));
        next += perBlock;
        for (int i = 0; i < 4; ++i)
            first.push_back(DefineFirstInProcess(homeLarge, next + i));
        next += 4;
        for (int i = 0; i < perBlock; ++i) {
            uint64_t t0 = MonotonicUs();
            bool ok =
                write(fd, record.data(), record.size()) == (ssize_t)record.size() && fsync(fd) == 0;
            append.push_back(ok ? (double)(MonotonicUs() - t0) : -1.0);
        }
        if (*std::min_element(atSmall.begin(), atSmall.end()) < 0 ||
            *std::min_element(atLarge.begin(), atLarge.end()) < 0 ||
            *std::min_element(append.begin(), append.end()) < 0 ||
            *std::min_element(findSmall.begin(), findSmall.end()) < 0 ||
            *std::min_element(findLarge.begin(), findLarge.end()) < 0 ||
            *std::min_element(first.begin(), first.end()) < 0) {
            state.SkipWithError("a define or the append failed");
            break;
        }
    }
    close(fd);
    unsetenv("DPATH");

    size_t before = Allocated();
    size_t held = 0;
    {
        std::vector<NodePartnerLu> lus;
        if (ListPartnerLus(homeLarge.c_str(), &lus) != NODE_HOME_OK) state.SkipWithError("no list");
        held = lus.size();
        size_t during = Allocated();
        state.counters["bytes_per_lu"] = held ? (double)(during - before) / (double)held : 0.0;
    }
    double s = Median(atSmall), l = Median(atLarge), a = Median(append);
    state.counters["at_2200_us"] = s;
    state.counters["at_22000_us"] = l;
    state.counters["append_us"] = a;
    state.counters["large_over_small"] = s > 0 ? l / s : 0.0;
    state.counters["large_over_append"] = a > 0 ? l / a : 0.0;
    const double f = Median(first);
    state.counters["first_in_process_us"] = f;
    state.counters["first_over_append"] = a > 0 ? f / a : 0.0;
    // What the opening adds to the define: the store opened in a new process.
    state.counters["open_over_append"] = a > 0 ? (f - l) / a : 0.0;
    state.counters["find_2200_us"] = Median(findSmall);
    state.counters["find_22000_us"] = Median(findLarge);
}
BENCHMARK(BM_StandinDefinePartnerLu)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
