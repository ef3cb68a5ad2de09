// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH end to end through the stand-in node and the real host
// services: the first start brings the node up with ZEPH.RSP; a second
// START_ZEPH from another process finds it running and compares; STOP_ZEPH
// stops it; a START_ZEPH afterwards brings it up again. Each start takes
// real seconds (the fixed waits are 5 s and 10 s).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <string>

#include "api/ZEPHAPI.h"
#include "base/monotonic_ms.h"
#include "tests/support/launch_support.h"
#include "names/names.h"
#include "standin/node_home.h"
#include "tests/support/services_fixture.h"

using namespace launchtest;

namespace {

START_ZEPH Request(const char *alias) {
    START_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_START_ZEPH;
    std::string name = "NETA.CP1";
    name.resize(17, ' ');
    Asc2Bcd(b.fqcp_name, (const unsigned char *)name.data(), 17);
    memset(b.cp_alias, ' ', 8);
    memcpy(b.cp_alias, alias, strlen(alias));
    memset(b.domain_name_suffix, ' ', sizeof b.domain_name_suffix);
    memcpy(b.domain_name_suffix, "sna.test", 8);
    b.conwait_secs = 45;
    return b;
}

// Runs the block in a child process and returns it as the child saw it.
bool RunInOtherProcess(START_ZEPH &b) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ZEPHAPI(&b);
        ssize_t w = write(fds[1], &b, sizeof b);
        _exit(w == (ssize_t)sizeof b ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    while (child > 0 && got < sizeof b) {
        ssize_t n = read(fds[0], (char *)&b + got, sizeof b - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return got == sizeof b && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

NODE_STATUS Status(const std::string &home) {
    NODE_STATUS s;
    memset(&s, 0, sizeof s);
    EXPECT_EQ(GetNodeStatus(home.c_str(), &s), NODE_HOME_OK);
    return s;
}

class StartEndToEnd : public ::testing::Test {
  public:
    ScopedServices svc; // the real services
    std::string home;
    std::string savedDpath;
    void SetUp() override {
        svc.Install();
        home = MakeTempDir("e2e");
        ASSERT_FALSE(home.empty());
        ASSERT_EQ(InitNodeHome(home.c_str(), "BASE"), NODE_HOME_OK);
        const char *old = getenv("DPATH");
        savedDpath = old ? old : "";
        setenv("DPATH", home.c_str(), 1);
    }
    void TearDown() override {
        ResetNode(home.c_str()); // stops a node a failed test left running
        setenv("DPATH", savedDpath.c_str(), 1);
        RemoveTree(home);
    }
};

TEST_F(StartEndToEnd, StartCompareStopStart) {
    PathFirst path(ZEPH_TEST_BIN_DIR);

    // Start branch: the node comes up with ZEPH.RSP.
    START_ZEPH b = Request("CP1");
    ZEPHAPI(&b);
    ASSERT_EQ(b.primary_rc, PRC_OK);
    ASSERT_EQ(b.secondary_rc, 0u);
    NODE_STATUS s = Status(home);
    EXPECT_EQ(s.phase, NODE_PHASE_ACTIVE);
    EXPECT_STREQ(s.active_config, "ZEPH");
    EXPECT_STREQ(s.default_config, "BASE");
    EXPECT_GT(s.pid, 0);
    std::string rsp = Slurp(std::string(s.config_dir) + "/ZEPH.RSP");
    EXPECT_NE(rsp.find("SNASUFFIX=sna.test"), std::string::npos) << rsp;

    // Another process: the node runs, so the request is compared with it;
    // the alias differs and comes back as the running one.
    START_ZEPH other = Request("OTHER");
    ASSERT_TRUE(RunInOtherProcess(other));
    EXPECT_EQ(other.primary_rc, PRC_OK);
    EXPECT_EQ(other.secondary_rc, SRC_VALUES_REPLACED);
    EXPECT_EQ(std::string((char *)other.cp_alias, 8), "CP1     ");
    EXPECT_EQ(Status(home).pid, s.pid); // not restarted

    // STOP_ZEPH stops it.
    STOP_ZEPH stop;
    memset(&stop, 0, sizeof stop);
    stop.opcode = OP_STOP_ZEPH;
    ZEPHAPI(&stop);
    EXPECT_EQ(stop.primary_rc, PRC_OK);
    NODE_STATUS stopped = Status(home);
    EXPECT_EQ(stopped.phase, NODE_PHASE_STOPPED);
    EXPECT_STREQ(stopped.active_config, "");

    // And the next START_ZEPH takes the start branch again.
    START_ZEPH again = Request("CP1");
    ZEPHAPI(&again);
    EXPECT_EQ(again.primary_rc, PRC_OK);
    EXPECT_EQ(again.secondary_rc, 0u);
    NODE_STATUS restarted = Status(home);
    EXPECT_EQ(restarted.phase, NODE_PHASE_ACTIVE);
    EXPECT_STREQ(restarted.active_config, "ZEPH");
    EXPECT_NE(restarted.pid, s.pid);
}

// A START_ZEPH in a process of its own, which must fail.
pid_t StartThatMustFail() {
    pid_t starter = fork();
    if (starter == 0) {
        START_ZEPH b = Request("CP1");
        ZEPHAPI(&b);
        _exit(b.primary_rc == PRC_ZEPH_FAILURE && b.secondary_rc == SRC_CONFIG_FAILED ? 0 : 1);
    }
    return starter;
}

// Waits at most 30 s for what is true.
bool Within30s(const std::function<bool()> &what) {
    for (int i = 0; i < 3000; ++i) {
        if (what()) return true;
        usleep(10000);
    }
    return false;
}

// STOP_ZEPH here, then the start's end: its failure, well before its bound.
void StopThenExpectTheStartsFailure(pid_t starter, uint64_t began) {
    STOP_ZEPH stop;
    memset(&stop, 0, sizeof stop);
    stop.opcode = OP_STOP_ZEPH;
    ZEPHAPI(&stop);
    EXPECT_EQ(stop.primary_rc, PRC_OK);
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the start's failure";
    EXPECT_LT(MonotonicMs() - began, 60000u) << "the start polled a stopped node";
}

// A STOP_ZEPH from another process while the start waits for the node:
// the start ends at once with its failure, not after the poll's 300 s
// (with the directory lock held all along, every other START would wait).
TEST_F(StartEndToEnd, StartStoppedFromOutsideEndsWellBeforeItsBound) {
    PathFirst path(ZEPH_TEST_BIN_DIR);
    uint64_t began = MonotonicMs();
    pid_t starter = StartThatMustFail();
    ASSERT_GE(starter, 0);
    // The node on its way (its start program has handed it over), then
    // stopped before it comes up (the stand-in takes a second).
    ASSERT_TRUE(Within30s([&] { return Status(home).phase == NODE_PHASE_STARTING; }));
    usleep(300000);
    StopThenExpectTheStartsFailure(starter, began);
    EXPECT_EQ(Status(home).phase, NODE_PHASE_STOPPED);
}

// A STOP_ZEPH that comes while the node has not yet reported itself on its
// way (here a start program that hands the node to nobody: the node stays
// "stopped", as a slow one would): the stop's notice beside the profile
// ends the start at its next query.
TEST_F(StartEndToEnd, StopBeforeTheNodeShowsItselfEndsTheStart) {
    PathFirst tools(ZEPH_TEST_BIN_DIR);
    std::string fakes = home + "/fakes";
    ASSERT_EQ(mkdir(fakes.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(fakes + "/QVSTART", "#!/bin/sh\ntouch '" + fakes + "/started'\n", 0755));
    PathFirst first(fakes);
    uint64_t began = MonotonicMs();
    pid_t starter = StartThatMustFail();
    ASSERT_GE(starter, 0);
    ASSERT_TRUE(Within30s([&] { return access((fakes + "/started").c_str(), F_OK) == 0; }));
    StopThenExpectTheStartsFailure(starter, began);
}

// A STOP_ZEPH in the fixed wait after the node became active: the start
// asks the node once more at its end and fails, instead of reporting a
// node as started that is stopped.
TEST_F(StartEndToEnd, StopInTheWaitAfterActiveFailsTheStart) {
    PathFirst path(ZEPH_TEST_BIN_DIR);
    uint64_t began = MonotonicMs();
    pid_t starter = StartThatMustFail();
    ASSERT_GE(starter, 0);
    ASSERT_TRUE(Within30s([&] { return Status(home).phase == NODE_PHASE_ACTIVE; }));
    // A query of the poll comes within 5 s of that, and sees it active.
    usleep(6000000);
    StopThenExpectTheStartsFailure(starter, began);
    EXPECT_EQ(Status(home).phase, NODE_PHASE_STOPPED);
}

} // namespace
