// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Verbs from several threads at once through ZEPHAPI. The entry's lock
// serialises them: the fake node, resolver and command runner count how
// many calls are inside them at any moment and record every overlap, and
// each thread checks that its own results are those of its own request
// (no state of one verb leaks into another's). Built with ThreadSanitizer
// (preset tsan) the same test shows that no data race is left. Every verb
// takes part: the LU verbs, START_ZEPH in both branches (the comparison
// reads a response file, the start branch rewrites ZEPH.RSP with the real
// file services), STOP_ZEPH, and an opcode the entry does not know.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/hardening/hardening_support.h"
#include "names/names.h"
#include "tests/support/fake_node.h"
#include "tests/support/fake_node_home.h"
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

std::atomic<int> inside{0};
std::atomic<int> overlaps{0};

// Marks the fake node as busy for the whole of each call into it; a second
// call that finds it busy is an overlap. The pause widens the window a
// missing lock would leave open.
void Enter() {
    if (inside.fetch_add(1) != 0) overlaps++;
    for (int i = 0; i < 200; ++i)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    std::this_thread::yield();
}
void Leave() {
    inside.fetch_sub(1);
}

// The node (its APPC entry answers with its own code, passed back
// unchanged), the resolver, the setup tool and the node's start: the tool
// succeeds at once, the node is active at once, nobody sleeps.
zephtest::NodeWorld node;

// Whether this thread's next START_ZEPH finds the node running (and so
// compares) or stopped (and so rewrites ZEPH.RSP and starts it).
thread_local bool nodeRunning = true;

uint32_t FakeQueryServices(void *, uint32_t, uint32_t, QVKKERNELQSERV *rec, uint32_t *) {
    Enter();
    memcpy(rec->DefCfgName, "BASE    ", 8);
    memcpy(rec->ActCfgName, nodeRunning ? "ACTIVE  " : "        ", 8);
    Leave();
    return 0;
}

// The running configuration every START_ZEPH is compared with.
const char activeRsp[] = "LOCAL_CP=(\r\n"
                         "  NAME=NETR.RUNCP\r\n"
                         "  CP_ALIAS=RUNCP\r\n"
                         ")\r\n"
                         "KORVEL=(\r\n"
                         "  SNASUFFIX=run.invalid\r\n"
                         "  CONNWAIT_SECS=31\r\n"
                         "  CONN_RETRY_SECS=301\r\n"
                         "  UNACKED_DG_RETRY_SECS=11\r\n"
                         "  UNSENT_DG_RETRY_SECS=4\r\n"
                         "  INACTIVITY_TIMER_SECS=32\r\n"
                         ")\r\n";

class Threads : public ::testing::Test, public zephtest::FakeNodeHome {
  protected:
    ScopedServices svc;

    void SetUp() override {
        node = zephtest::NodeWorld{};
        node.appcPrimaryRc = 0x0042;
        node.localAddr = Ip("192.168.5.77");
        node.enter = Enter;
        node.leave = Leave;
        OpenHome("hardening-threads");
        if (HasFatalFailure()) return;
        WriteRspText("ACTIVE", activeRsp);
        WriteRspText("BASE", "LOCAL_CP=(\r\n  NAME=NETA.OLD\r\n)\r\n");
        zephtest::FakeTheNode(svc.record, node);
        svc.record.query_services = FakeQueryServices;
        svc.Install();
    }
};

// One thread's work: every verb in turn, each checked against what this
// thread asked for. Returns the number of wrong results.
int RunVerbs(int thread, int rounds) {
    int wrong = 0;
    // Partner addresses differ per thread, so each thread's filled name
    // is its own: 10.1.<thread>.<round>.
    for (int r = 0; r < rounds; ++r) {
        DEFINE_LOCAL_LU_ZEPH local = LocalLuBlock("LU***");
        ZEPHAPI(&local);
        if (local.opcode != OP_DEFINE_LOCAL_LU_ZEPH || local.primary_rc != 0x0042 ||
            GetAscii(local.lu_name, 8) != Pad("LU02D", 8))
            ++wrong;

        char addr[32];
        snprintf(addr, sizeof addr, "10.1.%d.%d", thread, r % 250);
        std::vector<unsigned char> partner =
            PartnerLuBlock("NETA.P***", "", Ip(addr), "255.255.0.0");
        ZEPHAPI(partner.data());
        DEFINE_PARTNER_LU *p = (DEFINE_PARTNER_LU *)partner.data();
        unsigned char expect[17];
        std::string tmpl = Pad("NETA.P***", 17);
        SxMap(expect, (const unsigned char *)tmpl.data(), 17, Ip(addr), Ip("255.255.0.0"));
        if (p->opcode != OP_DEFINE_PARTNER_LU || p->primary_rc != 0x0042 ||
            GetAscii(p->fqplu_name, 17) != std::string((char *)expect, 17) ||
            p->default_routing_preference != 1)
            ++wrong;

        START_ZEPH start = StartBlock("NETA.CP1", "", "");
        ZEPHAPI(&start);
        if (start.primary_rc != PRC_OK || start.secondary_rc != SRC_VALUES_REPLACED ||
            GetAscii(start.fqcp_name, 17) != Pad("NETR.RUNCP", 17) ||
            std::string((char *)start.cp_alias, 8) != Pad("RUNCP", 8) || start.conwait_secs != 31)
            ++wrong;

        // Now and then the start branch: ZEPH.RSP rewritten with this
        // thread's alias, the setup tool and the node start faked.
        if (r % 10 == thread % 10) {
            nodeRunning = false;
            std::string alias = "T" + std::to_string(thread) + "R" + std::to_string(r);
            START_ZEPH fresh = StartBlock("NETA.CP1", alias, "");
            ZEPHAPI(&fresh);
            nodeRunning = true;
            if (fresh.primary_rc != PRC_OK || fresh.secondary_rc != 0 ||
                std::string((char *)fresh.cp_alias, 8) != Pad(alias, 8))
                ++wrong;
        }

        STOP_ZEPH stop;
        memset(&stop, 0, sizeof stop);
        stop.opcode = OP_STOP_ZEPH;
        stop.primary_rc = 0x9000;
        ZEPHAPI(&stop);
        if (stop.primary_rc != 0 || stop.secondary_rc != 0) ++wrong;

        ZEPH_HDR unknown;
        memset(&unknown, 0, sizeof unknown);
        unknown.opcode = OP_NODE_DEFINE_LOCAL_LU;
        ZEPHAPI(&unknown);
        if (unknown.primary_rc != PRC_INVALID_VERB) ++wrong;
    }
    return wrong;
}

TEST_F(Threads, OverlappingCallsAreSerialisedAndKeepTheirOwnResults) {
    const int threads = 6, rounds = 60;
    overlaps = 0;
    std::vector<std::thread> pool;
    std::vector<int> wrong(threads, 0);
    std::atomic<bool> go{false};
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            wrong[t] = RunVerbs(t, rounds);
        });
    go = true;
    for (std::thread &th : pool)
        th.join();

    EXPECT_EQ(overlaps.load(), 0) << "two verbs were inside the node's services at once";
    EXPECT_EQ(node.appcCalls, threads * rounds * 2);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t << " got results that are not its own";
}

} // namespace
