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
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

std::atomic<int> inside{0};
std::atomic<int> overlaps{0};
std::atomic<int> nodeCalls{0};

// Marks a fake as busy for its whole call; a second call that finds it
// busy is an overlap. The pause widens the window a missing lock would
// leave open.
struct Busy {
    Busy() {
        if (inside.fetch_add(1) != 0) overlaps++;
        for (int i = 0; i < 200; ++i)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        std::this_thread::yield();
    }
    ~Busy() { inside.fetch_sub(1); }
};

void FakeAppc(void *, void *vcb) {
    Busy busy;
    nodeCalls++;
    uint16_t prc = 0x0042; // the node's own code, passed back unchanged
    memcpy((char *)vcb + offsetof(ZEPH_HDR, primary_rc), &prc, 2);
}

int FakeHostName(void *, char *name, size_t size) {
    Busy busy;
    snprintf(name, size, "ws-threads");
    return 0;
}

int FakeResolve(void *, const char *name, uint32_t *addrs, size_t, size_t *count) {
    Busy busy;
    if (strcmp(name, "ws-threads") != 0) return 1;
    addrs[0] = Ip("192.168.5.77");
    *count = 1;
    return 0;
}

int FakeRunProgram(void *, const char *, char *const[], uint32_t, SVC_PROGRAM_END *) {
    Busy busy;
    return 0;
}

// Whether this thread's next START_ZEPH finds the node running (and so
// compares) or stopped (and so rewrites ZEPH.RSP and starts it).
thread_local bool nodeRunning = true;

uint32_t FakeQueryServices(void *, uint32_t, uint32_t, QVKKERNELQSERV *rec, uint32_t *) {
    Busy busy;
    memcpy(rec->DefCfgName, "BASE    ", 8);
    memcpy(rec->ActCfgName, nodeRunning ? "ACTIVE  " : "        ", 8);
    return 0;
}

// The setup tool and the node's start for the start branch: the tool
// succeeds at once, the node is active at once, nobody sleeps.
int FakeCreateQueue(void *, const char *, uint32_t, uintptr_t *q) {
    Busy busy;
    *q = 1;
    return 0;
}
int FakeCloseQueue(void *, uintptr_t) {
    return 0;
}
int FakeStartSession(void *, const char *, char *const[], const char *, uint32_t *sid,
                     uint32_t *pid) {
    Busy busy;
    *sid = 9;
    *pid = 1;
    return 0;
}
int FakeReadQueue(void *, uintptr_t, uint32_t, void **data, uint32_t *length, SVC_PROGRAM_END *) {
    QUEUEDATA *n = (QUEUEDATA *)malloc(sizeof(QUEUEDATA));
    n->sid = 9;
    n->rc = 0;
    *data = n;
    *length = sizeof *n;
    return 0;
}
void FakeReleaseElement(void *, void *p) {
    free(p);
}
int FakeStartDetached(void *, const char *, char *const[]) {
    Busy busy;
    return 0;
}
uint32_t FakeQueryStatus(void *, uint32_t, uint32_t *status, char *) {
    Busy busy;
    *status = 2;
    return 0;
}
void FakeSleep(void *, uint32_t) {}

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

class Threads : public ::testing::Test {
  protected:
    ScopedServices svc;
    std::string home;
    std::string savedDpath;
    bool hadDpath = false;

    void SetUp() override {
        home = MakeTempDir("threads");
        ASSERT_FALSE(home.empty());
        ASSERT_TRUE(WriteFile(home + "/QV.INI", "QVCONFIGPATH=" + home + "\r\n"));
        ASSERT_TRUE(WriteFile(home + "/ACTIVE.RSP", activeRsp));
        ASSERT_TRUE(WriteFile(home + "/BASE.RSP", "LOCAL_CP=(\r\n  NAME=NETA.OLD\r\n)\r\n"));
        const char *old = getenv("DPATH");
        hadDpath = old != nullptr;
        if (old) savedDpath = old;
        setenv("DPATH", home.c_str(), 1);
        svc.record.appc = FakeAppc;
        svc.record.get_host_name = FakeHostName;
        svc.record.resolve_ipv4 = FakeResolve;
        svc.record.run_program = FakeRunProgram;
        svc.record.query_services = FakeQueryServices;
        svc.record.query_status = FakeQueryStatus;
        svc.record.create_queue = FakeCreateQueue;
        svc.record.close_queue = FakeCloseQueue;
        svc.record.start_session = FakeStartSession;
        svc.record.read_queue = FakeReadQueue;
        svc.record.release_element = FakeReleaseElement;
        svc.record.start_detached = FakeStartDetached;
        svc.record.sleep_ms = FakeSleep;
        svc.Install();
    }
    void TearDown() override {
        if (hadDpath)
            setenv("DPATH", savedDpath.c_str(), 1);
        else
            unsetenv("DPATH");
        RemoveTree(home);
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
    nodeCalls = 0;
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
    EXPECT_EQ(nodeCalls.load(), threads * rounds * 2);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t << " got results that are not its own";
}

} // namespace
