// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A process that forks while another of its threads issues a verb,
// against the real library and the stand-in node (its SQLite store in this
// process): whatever moment of whichever verb the fork catches, the child
// can issue every verb, and each of them returns. A child that hangs is
// killed after a bounded wait and fails the test.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/ZEPHAPI.h"
#include "base/pidfd.h"
#include "node/APPCCFG.h"
#include "standin/node_home.h"
#include "tests/hardening/hardening_support.h"
#include "tests/support/await_child.h"
#include "tests/support/fork_from_threads.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

const char cpName[] = "NETA.CPF";

bool DefineLocal(const std::string &name) {
    DEFINE_LOCAL_LU_ZEPH b = LocalLuBlock(name, name);
    ZEPHAPI(&b);
    return b.primary_rc == QVN_PRC_OK && b.secondary_rc == QVN_SRC_OK;
}

bool DefinePartner(const std::string &name, const std::string &alias) {
    std::vector<unsigned char> b = PartnerLuBlock(name, "", Ip("10.1.2.3"), "255.255.255.0", alias);
    ZEPHAPI(b.data());
    const DEFINE_PARTNER_LU *p = (const DEFINE_PARTNER_LU *)b.data();
    return p->primary_rc == QVN_PRC_OK && p->secondary_rc == QVN_SRC_OK;
}

// On the running node: the comparison, at once.
bool Start() {
    START_ZEPH b = StartBlock(cpName, "", "example.com");
    ZEPHAPI(&b);
    return b.primary_rc == PRC_OK;
}

// QVSTOP on PATH here is one that leaves the node running.
bool Stop() {
    STOP_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_STOP_ZEPH;
    ZEPHAPI(&b);
    return b.primary_rc == PRC_OK;
}

// Every verb, each with names of this child's own: 0 when all went well.
[[noreturn]] void ChildIssuesEveryVerb(int verb, int child) {
    std::string tag = std::to_string(verb) + "C" + std::to_string(child);
    bool ok =
        DefineLocal("F" + tag) && DefinePartner("NETF.F" + tag, "FP" + tag) && Start() && Stop();
    _exit(ok ? 0 : 1);
}

class ForkDuringVerbs : public ::testing::Test {
  protected:
    ScopedServices svc; // the real services and the stand-in node
    std::string home, tools, savedDpath, savedPath;

    void SetUp() override {
        ZEPH_SKIP_UNLESS_ALLOCATOR_FORK_SAFE();
        svc.Install();
        home = MakeTempDir("fork");
        tools = MakeTempDir("fork-tools");
        ASSERT_FALSE(home.empty());
        ASSERT_EQ(InitNodeHome(home.c_str(), "BASE"), NODE_HOME_OK);
        const char *dpath = getenv("DPATH");
        savedDpath = dpath ? dpath : "";
        setenv("DPATH", home.c_str(), 1);
        const char *path = getenv("PATH");
        savedPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(ZEPH_TEST_BIN_DIR) + ":" + savedPath).c_str(), 1);
        ASSERT_TRUE(Start()) << "the node does not start";
        ASSERT_TRUE(WriteFile(tools + "/QVSTOP", "#!/bin/sh\nexit 0\n", 0755));
        setenv("PATH", (tools + ":" + ZEPH_TEST_BIN_DIR + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        if (home.empty()) return; // skipped before the node was set up
        ResetNode(home.c_str());  // stops the node
        // A node a child started (its start raced the parent's) is no one's
        // to stop: ended here, so that none outlives the test.
        KillProcessesNaming(home + "/");
        setenv("DPATH", savedDpath.c_str(), 1);
        setenv("PATH", savedPath.c_str(), 1);
        RemoveTree(home);
        RemoveTree(tools);
    }
};

TEST_F(ForkDuringVerbs, AChildForkedDuringAnyVerbCanIssueEveryVerb) {
    int round = 0;
    const std::vector<std::pair<const char *, std::function<bool()>>> verbs = {
        {"DEFINE_LOCAL_LU_ZEPH",
         [&round] { return DefineLocal("T" + std::to_string(round++ % 50)); }},
        {"DEFINE_PARTNER_LU",
         [&round] {
             std::string n = std::to_string(round++ % 50);
             return DefinePartner("NETT.T" + n, "TP" + n);
         }},
        {"START_ZEPH", Start},
        {"STOP_ZEPH", Stop},
    };
    const int children = 12;
    for (size_t v = 0; v < verbs.size(); ++v) {
        SCOPED_TRACE(verbs[v].first);
        std::atomic<bool> stop{false};
        std::atomic<int> issued{0}, failed{0};
        std::thread issuer([&] {
            while (!stop) {
                failed += !verbs[v].second();
                ++issued;
            }
        });
        int hung = 0, broken = 0;
        for (int c = 0; c < children; ++c) {
            usleep(2000 + 1500 * c);
            pid_t pid = fork();
            if (pid == 0) ChildIssuesEveryVerb((int)v, c);
            ASSERT_GT(pid, 0);
            int rc = AwaitChild(pid, 60000); // generous: sanitizers slow a child
            hung += rc == -1;
            broken += rc > 0;
        }
        stop = true;
        issuer.join();
        EXPECT_EQ(hung, 0) << "children that never returned";
        EXPECT_EQ(broken, 0) << "children whose verbs failed";
        EXPECT_EQ(failed.load(), 0) << "of " << issued.load() << " verbs in the parent";
    }
}

} // namespace
