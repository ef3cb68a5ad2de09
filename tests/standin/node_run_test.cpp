// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// QVSTART, the node process and QVSTOP: the node reports status 2 after its
// start-up, the kernel query names its configurations, a dead node process
// is never reported active, and QVSTOP stops it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

#include "api/ZEPHAPI.h"
#include "node/QVKAPI.h"
#include "standin/node_codes.h"
#include "standin/node_home.h"
#include "tests/standin/standin_support.h"

namespace {

// Bound for the node to become active: its start-up takes about a second.
const int activeWaitMs = 20000;

// Both hold the full eight-character field with its trailing blanks, so a configuration ZEPH
// compares as "ZEPH" plus four blanks and no configuration as eight blanks.
struct Names {
    std::string def, act;
};

// The record is filled with 0x55 first, so a name field that the query leaves unwritten shows up
// as a row of 'U' instead of passing for blanks. The strings take exactly 8 bytes because the
// fields are padded with blanks and need no terminating NUL.
Names QueryNames() {
    QVKKERNELQSERV rec;
    memset(&rec, 0x55, sizeof rec);
    uint32_t count = 1;
    EXPECT_EQ(QvkQueryServices(QVK_SERVICES_KERNEL, QVK_SERVICES_LEVEL, &rec, &count), 0u);
    return {std::string(rec.DefCfgName, 8), std::string(rec.ActCfgName, 8)};
}

// Returns the full path of the new ZEPH.RSP. The file's name without its extension is what the
// queries later report as the active configuration.
std::string PrepareZeph(const TempNodeHome &home) {
    return home.WriteConfig("ZEPH.RSP", SampleWithKorvel(ReadFile(home.configDir + "/SAMPLE.RSP")));
}

ProgramResult Start(const std::string &path) {
    return RunProgram({NodeProgram("QVSTART"), path});
}

ProgramResult Stop() {
    return RunProgram({NodeProgram("QVSTOP"), "ABNORMAL"});
}

int32_t NodePid(const TempNodeHome &home) {
    NODE_STATUS s;
    EXPECT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_OK);
    return s.pid;
}

TEST(NodeRun, StartReportsActiveAndStopStops) {
    TempNodeHome home;
    std::string rsp = PrepareZeph(home);
    // Before any start the default configuration is already named, while the active name is blank.
    // The same pair must come back after the stop.
    EXPECT_EQ(QueryNodeStatus(), 0);
    EXPECT_EQ(QueryNames().def, "SAMPLE  ");
    EXPECT_EQ(QueryNames().act, "        ");

    ProgramResult start = Start(rsp);
    ASSERT_EQ(start.exitCode, 0) << start.err;
    // QVSTART may return while the node is still starting, so 1 and 2 are both accepted here. The
    // wait below is what insists on 2.
    int first = QueryNodeStatus();
    EXPECT_TRUE(first == 1 || first == 2) << first;
    EXPECT_EQ(QueryNames().act, "ZEPH    ") << "a starting node runs its configuration";
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, activeWaitMs));

    uint32_t status = 0;
    char name[9];
    // With no NUL in the buffer beforehand, the comparison passes only if the query writes its own
    // terminator. Here the name comes without padding, unlike the fields that QueryNames reads.
    memset(name, 'x', sizeof name);
    EXPECT_EQ(QvkQueryStatus(QVK_STATUS_NODE, &status, name), 0u);
    EXPECT_STREQ(name, "ZEPH");
    NODE_STATUS s;
    ASSERT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_OK);
    EXPECT_EQ(s.phase, NODE_PHASE_ACTIVE);
    EXPECT_STREQ(s.active_config, "ZEPH");
    EXPECT_EQ(std::string(s.active_file), rsp);
    EXPECT_GT(s.started, 0);
    // The pid is kept from before the stop, so that the end of the process itself can be checked
    // and not just the status in the node home.
    pid_t pid = s.pid;
    EXPECT_TRUE(IsProcessAlive(pid));

    ProgramResult again = Start(rsp);
    EXPECT_EQ(again.exitCode, START_EXIT_RUNNING);
    EXPECT_EQ(CountLines(again.err), 1u);
    EXPECT_EQ(QueryNodeStatus(), 2) << "the refused start left the node alone";

    ProgramResult stop = Stop();
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_EQ(QueryNodeStatus(), 0);
    EXPECT_EQ(QueryNames().act, "        ");
    EXPECT_EQ(QueryNames().def, "SAMPLE  ");
    // The status may already be 0 while the process is still ending, so its end is polled for up
    // to 5 seconds.
    EXPECT_TRUE(WaitUntil([pid] { return !IsProcessAlive(pid); }, 5000));
    EXPECT_EQ(Stop().exitCode, 0) << "stopping a stopped node is no error";
}

TEST(NodeRun, KilledNodeIsNotReportedActive) {
    TempNodeHome home;
    std::string rsp = PrepareZeph(home);
    ASSERT_EQ(Start(rsp).exitCode, 0);
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, activeWaitMs));
    pid_t pid = NodePid(home);
    // A pid of 0 would make the kill below signal the test's own process group, so the test stops
    // here if no pid was recorded.
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the node gets no chance to clear its own record. Status 0 and
    // pid 0 must therefore come from noticing that the process is gone.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 0; }, 5000));
    EXPECT_EQ(QueryNames().act, "        ");
    EXPECT_EQ(NodePid(home), 0);

    // The dead node's record does not block a new start.
    ProgramResult start = Start(rsp);
    ASSERT_EQ(start.exitCode, 0) << start.err;
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, activeWaitMs));
    // A new pid shows that a second process runs and that the status 2 above was not read from the
    // dead node's record.
    EXPECT_NE(NodePid(home), pid);
    EXPECT_EQ(Stop().exitCode, 0);
}

// RunProgram reads a program's output until every copy of the write end is closed. A node that
// kept descriptors inherited from QVSTART would hold up each such caller long after QVSTART itself
// had ended.
TEST(NodeRun, NodeProcessKeepsNoInheritedDescriptor) {
    TempNodeHome home;
    std::string rsp = PrepareZeph(home);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0); // no close-on-exec: QVSTART inherits the write end
    ProgramResult start = Start(rsp);
    // The test's own copy has to go first, or the pipe would never reach its end whatever the node
    // does.
    close(fds[1]);
    ASSERT_EQ(start.exitCode, 0) << start.err;
    // Once QVSTART has ended, only the node could still hold the write end.
    struct pollfd p = {fds[0], POLLIN, 0};
    // A closed write end is reported as a hang-up even though only POLLIN is asked for, so poll
    // returns 1. If the node still held that end, poll would return 0 after 5 seconds.
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0) << "the write end is closed everywhere";
    close(fds[0]);
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, activeWaitMs));
    EXPECT_EQ(Stop().exitCode, 0);
}

TEST(NodeRun, NodeEndsWhenItsHomeIsReset) {
    TempNodeHome home;
    ASSERT_EQ(Start(PrepareZeph(home)).exitCode, 0);
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, activeWaitMs));
    pid_t pid = NodePid(home);
    // The status must be 0 as soon as ResetNode returns, while the process gets up to 5 seconds to
    // disappear.
    ASSERT_EQ(ResetNode(home.dir.c_str()), NODE_HOME_OK);
    EXPECT_EQ(QueryNodeStatus(), 0);
    EXPECT_TRUE(WaitUntil([pid] { return !IsProcessAlive(pid); }, 5000));
}

TEST(NodeRun, NodeEndsWhenItsHomeIsRemoved) {
    TempNodeHome home;
    ASSERT_EQ(Start(PrepareZeph(home)).exitCode, 0);
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, activeWaitMs));
    pid_t pid = NodePid(home);
    // Only the state directory is removed and nothing is sent to the node, so the process has to
    // find out by itself. It gets 10 seconds for this, twice the time allowed after a reset.
    std::filesystem::remove_all(home.dir + "/state");
    EXPECT_TRUE(WaitUntil([pid] { return !IsProcessAlive(pid); }, 10000));
}

TEST(NodeRun, QvstartAndQvstopRefuseWhatTheyCannotUse) {
    TempNodeHome home;
    std::string rsp = PrepareZeph(home);
    struct Call {
        std::vector<std::string> argv;
        int exitCode;
    };
    // A wrong number of arguments, or a word other than ABNORMAL for QVSTOP, is a usage fault. A
    // missing file, a directory and a name of 11 characters before the extension are faults of the
    // configuration. None of these calls may start a node, which the status after the loop
    // confirms.
    const Call calls[] = {
        {{NodeProgram("QVSTART")}, NODE_EXIT_USAGE},
        {{NodeProgram("QVSTART"), rsp, rsp}, NODE_EXIT_USAGE},
        {{NodeProgram("QVSTART"), home.configDir + "/NONE.RSP"}, START_EXIT_BAD_CONFIG},
        {{NodeProgram("QVSTART"), home.configDir}, START_EXIT_BAD_CONFIG},
        {{NodeProgram("QVSTART"), home.WriteConfig("TOOLONGNAME.RSP", "")}, START_EXIT_BAD_CONFIG},
        {{NodeProgram("QVSTOP")}, NODE_EXIT_USAGE},
        {{NodeProgram("QVSTOP"), "NORMAL"}, NODE_EXIT_USAGE},
    };
    for (const Call &c : calls) {
        ProgramResult r = RunProgram(c.argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.argv.back();
        EXPECT_EQ(CountLines(r.err), 1u) << r.err;
    }
    EXPECT_EQ(QueryNodeStatus(), 0);

    // RunProgram hands the current environment to the child, so changing DPATH here changes where
    // QVSTART and QVSTOP look for the home. It is set back before the last query, which would
    // otherwise find no home either.
    setenv("DPATH", "/nonexistent-zeph-home", 1);
    EXPECT_EQ(Start(rsp).exitCode, NODE_EXIT_NO_HOME);
    EXPECT_EQ(Stop().exitCode, NODE_EXIT_NO_HOME);
    setenv("DPATH", home.dir.c_str(), 1);
    EXPECT_EQ(QueryNodeStatus(), 0);
}

TEST(NodeRun, KernelQueriesCheckTheirArguments) {
    TempNodeHome home;
    QVKKERNELQSERV rec;
    uint32_t count = 1, zero = 0, status = 0;
    // Each refused service query differs in one argument from the call (9, 0, &rec, &count) that
    // succeeds below, so the refusal can only be due to that argument.
    EXPECT_EQ(QvkQueryServices(8, 0, &rec, &count), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryServices(9, 1, &rec, &count), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryServices(9, 0, nullptr, &count), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryServices(9, 0, &rec, nullptr), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryServices(9, 0, &rec, &zero), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryStatus(1, &status, nullptr), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryStatus(2, nullptr, nullptr), NODE_QVK_BAD_ARGUMENT);
    EXPECT_EQ(QvkQueryStatus(2, &status, nullptr), 0u) << "the name buffer may be left out";

    EXPECT_EQ(QvkQueryServices(9, 0, &rec, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(rec.WkstaType, NODE_WKSTA_TYPE);

    // None of these lists leads to a home. The third has empty entries at both ends, which must
    // not count as one.
    for (const char *dpath : {"", "/nonexistent-zeph-home", ":/nonexistent:"}) {
        setenv("DPATH", dpath, 1);
        EXPECT_EQ(QvkQueryServices(9, 0, &rec, &count), NODE_QVK_NO_NODE_HOME) << dpath;
        EXPECT_EQ(QvkQueryStatus(2, &status, nullptr), NODE_QVK_NO_NODE_HOME) << dpath;
    }
    // An unset DPATH gives the same code as a list without a home. The TempNodeHome destructor
    // restores the earlier value, so the test can leave DPATH changed.
    unsetenv("DPATH");
    EXPECT_EQ(QvkQueryServices(9, 0, &rec, &count), NODE_QVK_NO_NODE_HOME);
    // The first directory along DPATH that holds QV.INI is the home.
    setenv("DPATH", ("/nonexistent-zeph-home::" + home.dir + ":/tmp").c_str(), 1);
    // The missing directory and the empty entry ahead of the home are passed over, and the default
    // name read below shows that this home was the one found.
    EXPECT_EQ(QvkQueryServices(9, 0, &rec, &count), 0u);
    EXPECT_EQ(std::string(rec.DefCfgName, 8), "SAMPLE  ");
}

} // namespace
