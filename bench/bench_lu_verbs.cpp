// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU definition verbs through ZEPHAPI, with the tests' fake node (and,
// for wildcards, its resolver) installed through the services record, so
// that the figures are the library's own time: entry, name check and
// completion, alias default and the opcode swap around the node call.
//
// Every iteration starts from a fresh copy of the caller's block (the verb
// writes the defaulted alias into it). BM_Baseline_ResetAndNodeCall
// measures that copy plus the fake node call alone; subtract it from a
// verb's time to get the library time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "bench/bench_dir.h"
#include "names/names.h"
#include "services/services.h"
#include "tests/support/fake_node.h"

namespace {

using zephtest::Ip;

// The tests' fake node world (tests/support/fake_node.h): the node accepts
// every definition, and the resolver gives the local host one address.
struct FakeNode {
    zephtest::NodeWorld world;
    ZEPH_SERVICES record;
    FakeNode() : record(*GetDefaultServices()) {
        world.hostName = "ws-local";
        world.localAddr = Ip("192.168.5.77");
        zephtest::FakeTheNode(record, world);
        SetServices(&record);
    }
    ~FakeNode() { SetServices(nullptr); }
};

void FillEbcdic(unsigned char *field, size_t width, const char *ascii) {
    std::string s(ascii);
    s.resize(width, ' ');
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

DEFINE_LOCAL_LU_ZEPH LocalBlock(const char *name, const char *alias) {
    DEFINE_LOCAL_LU_ZEPH b;
    std::memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    FillEbcdic(b.lu_name, sizeof b.lu_name, name);
    std::memset(b.lu_alias, ' ', sizeof b.lu_alias);
    std::memcpy(b.lu_alias, alias, std::strlen(alias));
    b.ip_address_mask = Ip("255.255.255.0");
    return b;
}

std::vector<unsigned char> PartnerBlock(const char *fqName, const char *host, uint32_t addr) {
    std::vector<unsigned char> buf(DEFINE_PARTNER_LU_SIZE(0), 0);
    DEFINE_PARTNER_LU b;
    std::memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_PARTNER_LU;
    FillEbcdic(b.fqplu_name, sizeof b.fqplu_name, fqName);
    std::memset(b.plu_alias, ' ', sizeof b.plu_alias);
    std::memcpy(buf.data(), &b, sizeof b);
    DEFINE_PARTNER_LU_ZEPH_OVERLAY o;
    std::memset(&o, 0, sizeof o);
    o.ip_address_mask = Ip("255.255.0.0");
    o.partner_ip_addr = addr;
    std::memset(o.partner_hostname, ' ', sizeof o.partner_hostname);
    std::memcpy(o.partner_hostname, host, std::strlen(host));
    std::memcpy(buf.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(0), &o, sizeof o);
    return buf;
}

uint16_t PrimaryRc(const void *vcb) {
    uint16_t rc;
    std::memcpy(&rc, (const char *)vcb + offsetof(APPC_HDR, primary_rc), sizeof rc);
    return rc;
}

void BM_ZephapiDefineLocalLu(benchmark::State &state, const char *name, const char *alias) {
    FakeNode node;
    const DEFINE_LOCAL_LU_ZEPH templ = LocalBlock(name, alias);
    DEFINE_LOCAL_LU_ZEPH vcb;
    for (auto _ : state) {
        std::memcpy(&vcb, &templ, sizeof vcb);
        ZEPHAPI(&vcb);
        benchmark::DoNotOptimize(&vcb);
    }
    if (PrimaryRc(&vcb) != PRC_OK) state.SkipWithError("the verb failed");
}
BENCHMARK_CAPTURE(BM_ZephapiDefineLocalLu, plain_alias_defaulted, "LU01", "");
BENCHMARK_CAPTURE(BM_ZephapiDefineLocalLu, plain_alias_given, "LU01", "ALIAS01");
BENCHMARK_CAPTURE(BM_ZephapiDefineLocalLu, wildcard_fake_resolver, "LU***", "");

void BM_ZephapiDefinePartnerLu(benchmark::State &state, const char *fqName, const char *host,
                               const char *addr) {
    FakeNode node;
    if (*host) node.world.hostName = host; // the world's resolver answers for that name
    const std::vector<unsigned char> templ = PartnerBlock(fqName, host, Ip(addr));
    std::vector<unsigned char> vcb(templ.size());
    for (auto _ : state) {
        std::memcpy(vcb.data(), templ.data(), vcb.size());
        ZEPHAPI(vcb.data());
        benchmark::DoNotOptimize(vcb.data());
    }
    if (PrimaryRc(vcb.data()) != PRC_OK) state.SkipWithError("the verb failed");
}
BENCHMARK_CAPTURE(BM_ZephapiDefinePartnerLu, plain, "NETA.PL01", "", "0.0.0.0");
BENCHMARK_CAPTURE(BM_ZephapiDefinePartnerLu, wildcard_partner_addr, "NETA.PL**", "", "10.1.200.37");
BENCHMARK_CAPTURE(BM_ZephapiDefinePartnerLu, wildcard_fake_resolver, "NETA.PL**", "partner-b",
                  "0.0.0.0");

// The trace's cost. Off (both variables unset, as in every case above):
// each verb reads the two variables and writes nothing. To a file: every
// verb of this one writes three events (verb_start, the node call,
// verb_end), each one line and one write(2) appended to a file of the
// scratch directory; the counter "events" makes the time per event.
void BM_ZephapiDefineLocalLuTraced(benchmark::State &state, const char *var) {
    FakeNode node;
    std::string path = zephbench::BenchDir() + "/events.json";
    if (var) setenv(var, path.c_str(), 1);
    const DEFINE_LOCAL_LU_ZEPH templ = LocalBlock("LU01", "");
    DEFINE_LOCAL_LU_ZEPH vcb;
    for (auto _ : state) {
        std::memcpy(&vcb, &templ, sizeof vcb);
        ZEPHAPI(&vcb);
        benchmark::DoNotOptimize(&vcb);
    }
    if (var) unsetenv(var);
    if (var)
        state.counters["events"] =
            benchmark::Counter(3.0 * (double)state.iterations(),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (PrimaryRc(&vcb) != PRC_OK) state.SkipWithError("the verb failed");
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_ZephapiDefineLocalLuTraced, off, nullptr);
BENCHMARK_CAPTURE(BM_ZephapiDefineLocalLuTraced, event_file, "ZEPH_TRACE_EVENT");
BENCHMARK_CAPTURE(BM_ZephapiDefineLocalLuTraced, text_file, "ZEPH_TRACE");

// The floor under every verb: the entry's lock, clearing the return codes
// and the dispatch, on an opcode that is refused.
void BM_ZephapiInvalidVerb(benchmark::State &state) {
    ZEPH_HDR vcb;
    std::memset(&vcb, 0, sizeof vcb);
    vcb.opcode = 0x7777;
    for (auto _ : state) {
        ZEPHAPI(&vcb);
        benchmark::DoNotOptimize(&vcb);
    }
}
BENCHMARK(BM_ZephapiInvalidVerb);

// What is not the library's: the per-iteration block copy and the fake
// node call through the services record.
void BM_Baseline_ResetAndNodeCall(benchmark::State &state) {
    FakeNode node;
    const std::vector<unsigned char> templ = PartnerBlock("NETA.PL01", "", 0);
    std::vector<unsigned char> vcb(templ.size());
    for (auto _ : state) {
        std::memcpy(vcb.data(), templ.data(), vcb.size());
        GetServices()->appc(GetServices()->context, vcb.data());
        benchmark::DoNotOptimize(vcb.data());
    }
}
BENCHMARK(BM_Baseline_ResetAndNodeCall);

} // namespace
