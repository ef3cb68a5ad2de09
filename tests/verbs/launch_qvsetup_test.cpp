// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// LaunchQVSETUP against fake host services: what it starts, how it waits,
// how it judges the termination notice, and that the queue and the notice
// are always released, whatever the outcome.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "config/config.h"
#include "tests/support/fake_node.h"
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

namespace {

using zephtest::fakeQueue;
using zephtest::NodeWorld;
using zephtest::NOTICE_FOREIGN_SID;
using zephtest::NOTICE_NULL_DATA;
using zephtest::NOTICE_OK;
using zephtest::NOTICE_SHORT;
using zephtest::SetupNotice;

// The rewrite's ZEPH.RSP, as the start verb hands it to the launch.
char outputFileName[RSP_PATH_SIZE];

// The setup tool's session and queue as the fake node world has them.
NodeWorld launch;

// SetUp wires the fakes to the global `launch`, so a test sets the outcomes it wants there, calls
// LaunchQVSETUP and reads back from the same object what was called and in which order. Both
// `launch` and outputFileName outlive a test, so SetUp gives each a fresh value.
class Launch : public ::testing::Test {
  protected:
    ScopedServices svc;
    void SetUp() override {
        launch = NodeWorld{};
        snprintf(outputFileName, sizeof outputFileName, "%s", "/cfg/ZEPH.RSP");
        zephtest::FakeTheNode(svc.record, launch);
        svc.Install();
    }
};

TEST_F(Launch, StartsTheToolWithThreeSeparateArgumentsAndItsQueue) {
    // Blanks, a semicolon, quotes and a command substitution would be split or run if a shell ever
    // saw this path. It has to arrive unchanged as the one argument between /R and /Q.
    std::string path = "/tmp/conf dir; $(touch x) 'q' \"d\"/ZEPH.RSP";
    snprintf(outputFileName, sizeof outputFileName, "%s", path.c_str());
    launch.setupRc = 4;
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 4);
    EXPECT_EQ(launch.queueName, "\\QUEUES\\MORVA.QUE");
    EXPECT_EQ(launch.queueFlags, 0u);
    EXPECT_EQ(launch.setupProgram, "QVSETUP.EXE");
    EXPECT_EQ(launch.setupArgv, (std::vector<std::string>{"QVSETUP.EXE", "/R", path, "/Q"}));
    EXPECT_EQ(launch.termQueue, "\\QUEUES\\MORVA.QUE");
    EXPECT_EQ(launch.readTimeoutMs, 10u * 60u * 1000u);
    // The queue exists before the tool starts, and the notice goes back before the queue is
    // closed.
    EXPECT_EQ(launch.setupCalls,
              (std::vector<std::string>{"create", "start", "read", "release", "close"}));
    EXPECT_EQ(launch.released, launch.handedOut);
    EXPECT_EQ(launch.closedQueue, fakeQueue);
}

// One row of the table: startRc, readRc and notice steer the fakes, toolRc is the tool's own
// result, and expect and calls are what must come of it. The failing rows keep toolRc at 0 but
// expect 2, so passing on the tool's result there would be noticed.
struct OutcomeCase {
    const char *what;
    int startRc;
    int readRc;
    SetupNotice notice;
    uint16_t toolRc;
    uint16_t expect;
    std::vector<std::string> calls;
};

TEST_F(Launch, OutcomesAndCleanUp) {
    const std::vector<std::string> normal = {"create", "start", "read", "release", "close"};
    // With a failed or timed-out read there is no notice to release, and the session is ended
    // instead. Null data is different again: the session is not ended and nothing is released.
    const std::vector<std::string> ended = {"create", "start", "read", "end", "close"};
    // The tool's results pass through unchanged. 65108 needs the unsigned type: in a signed 16-bit
    // one it would read as 65108 - 65536 = -428. A start code such as 456 is not passed on but
    // becomes 2.
    const OutcomeCase cases[] = {
        {"result 0", SVC_SESSION_STARTED, 0, NOTICE_OK, 0, 0, normal},
        {"started in background", SVC_SESSION_STARTED_BACKGROUND, 0, NOTICE_OK, 4, 4, normal},
        {"result 65108", SVC_SESSION_STARTED, 0, NOTICE_OK, 65108, 65108, normal},
        {"result 2", SVC_SESSION_STARTED, 0, NOTICE_OK, 2, 2, normal},
        {"result 7", SVC_SESSION_STARTED, 0, NOTICE_OK, 7, 7, normal},
        {"start fails", 1, 0, NOTICE_OK, 0, 2, {"create", "start", "close"}},
        {"start 456", 456, 0, NOTICE_OK, 0, 2, {"create", "start", "close"}},
        {"read fails", SVC_SESSION_STARTED, 5, NOTICE_OK, 0, 2, ended},
        {"wait bound reached", SVC_SESSION_STARTED, SVC_QUEUE_TIMEOUT, NOTICE_OK, 0, 2, ended},
        {"null data",
         SVC_SESSION_STARTED,
         0,
         NOTICE_NULL_DATA,
         0,
         2,
         {"create", "start", "read", "close"}},
        {"short notice", SVC_SESSION_STARTED, 0, NOTICE_SHORT, 0, 2, normal},
        {"foreign session", SVC_SESSION_STARTED, 0, NOTICE_FOREIGN_SID, 0, 2, normal},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The calls of the previous row must not run into this one. The fakes are not wired again,
        // so they have to go on using this same object.
        launch = NodeWorld{};
        launch.sessionRc = c.startRc;
        launch.readQueueRc = c.readRc;
        launch.notice = c.notice;
        launch.setupRc = c.toolRc;
        EXPECT_EQ(LaunchQVSETUP(outputFileName), c.expect);
        EXPECT_EQ(launch.setupCalls, c.calls);
        EXPECT_EQ(launch.closedQueue, fakeQueue);
        // Rows whose start fails have three calls, so the size is checked before index 3 is read.
        if (c.calls.size() > 3 && c.calls[3] == "end") {
            EXPECT_EQ(launch.endedSid, launch.setupSid);
        }
        EXPECT_EQ(launch.released, launch.handedOut);
    }
}

// A queue that was never created must not be closed either, so "create" stays the only call.
TEST_F(Launch, QueueThatCannotBeCreatedStartsNothing) {
    launch.createQueueRc = 1;
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 2);
    EXPECT_EQ(launch.setupCalls, (std::vector<std::string>{"create"}));
}

TEST_F(Launch, UnterminatedOutputFileNameStartsNothing) {
    // No byte of the array is a null, so the launch has to notice that within RSP_PATH_SIZE bytes,
    // and before it creates the queue.
    memset(outputFileName, 'A', sizeof outputFileName);
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 2);
    EXPECT_TRUE(launch.setupCalls.empty());
    outputFileName[0] = '\0';
}

} // namespace
