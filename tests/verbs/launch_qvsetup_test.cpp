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
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

namespace {

// The rewrite's ZEPH.RSP, as the start verb hands it to the launch.
char outputFileName[RSP_PATH_SIZE];

// Selects how FakeReadQueue answers once the read itself succeeds: a good notice, a null pointer,
// a length too small for the record, or a record with another session's id. It has no effect when
// readRc is nonzero, because the fake then returns before it builds a notice.
enum NoticeKind { NOTICE_OK, NOTICE_NULL_DATA, NOTICE_SHORT, NOTICE_FOREIGN_SID };

// A test sets the rc, sid and notice fields before the call, the fakes record what they were
// given, and the test reads that back. The fakes ignore their context argument, so this state is
// global and has to be reset for each run.
struct LaunchLog {
    std::vector<std::string> calls;
    // create_queue
    int createRc = 0;
    std::string createdName;
    // Starts at a value other than the expected 0, so a pass proves the flags were really handed
    // over.
    uint32_t createdFlags = 99;
    // start_session
    int startRc = SVC_SESSION_STARTED;
    uint32_t sid = 0x1234;
    std::string program, termQueue;
    std::vector<std::string> argv;
    // read_queue
    int readRc = 0;
    uint32_t timeoutMs = 0;
    NoticeKind notice = NOTICE_OK;
    uint16_t toolRc = 0;
    // Both stay null when no element is delivered, so comparing them holds for failed reads as
    // well as for released notices.
    void *handedOut = nullptr;
    void *released = nullptr;
    // end_session, close_queue
    uint32_t endedSid = 0;
    uintptr_t closedQueue = 0;
};
LaunchLog launch;
const uintptr_t queueHandle = 0x51;

int FakeCreateQueue(void *, const char *name, uint32_t flags, uintptr_t *queue) {
    launch.calls.push_back("create");
    launch.createdName = name;
    launch.createdFlags = flags;
    if (launch.createRc != 0) return launch.createRc;
    *queue = queueHandle;
    return 0;
}

int FakeCloseQueue(void *, uintptr_t queue) {
    launch.calls.push_back("close");
    launch.closedQueue = queue;
    return 0;
}

int FakeStartSession(void *, const char *program, char *const argv[], const char *termQueue,
                     uint32_t *sid, uint32_t *pid) {
    launch.calls.push_back("start");
    launch.program = program;
    launch.termQueue = termQueue;
    launch.argv.clear();
    for (int i = 0; argv[i]; ++i)
        launch.argv.push_back(argv[i]);
    *sid = launch.sid;
    *pid = 4242;
    // The session id is written even when this reports a failure, so the launch has to judge the
    // return code and not the id.
    return launch.startRc;
}

int FakeEndSession(void *, uint32_t sid) {
    launch.calls.push_back("end");
    launch.endedSid = sid;
    return 0;
}

int FakeReadQueue(void *, uintptr_t queue, uint32_t timeoutMs, void **data, uint32_t *length,
                  SVC_PROGRAM_END *) {
    launch.calls.push_back("read");
    launch.timeoutMs = timeoutMs;
    if (queue != queueHandle) return 1;
    if (launch.readRc != 0) return launch.readRc;
    QUEUEDATA *q = (QUEUEDATA *)malloc(sizeof *q);
    q->sid = (uint16_t)launch.sid;
    q->rc = launch.toolRc;
    *length = sizeof *q;
    switch (launch.notice) {
    case NOTICE_OK:
        break;
    case NOTICE_NULL_DATA:
        // Nothing is handed out in this case, so the fake frees the element itself, and the
        // expected calls hold no release.
        free(q);
        q = nullptr;
        break;
    // Only the length is wrong: sid and rc are filled in, so a launch that skipped the length
    // check would return the tool's 0 where 2 is expected.
    case NOTICE_SHORT:
        *length = 3;
        break;
    case NOTICE_FOREIGN_SID:
        q->sid = (uint16_t)(launch.sid + 1);
        break;
    }
    *data = q;
    launch.handedOut = q;
    return 0;
}

void FakeReleaseElement(void *, void *data) {
    launch.calls.push_back("release");
    launch.released = data;
    free(data);
}

class Launch : public ::testing::Test {
  protected:
    ScopedServices svc;
    void SetUp() override {
        launch = LaunchLog{};
        snprintf(outputFileName, sizeof outputFileName, "%s", "/cfg/ZEPH.RSP");
        svc.record.create_queue = FakeCreateQueue;
        svc.record.close_queue = FakeCloseQueue;
        svc.record.start_session = FakeStartSession;
        svc.record.end_session = FakeEndSession;
        svc.record.read_queue = FakeReadQueue;
        svc.record.release_element = FakeReleaseElement;
        svc.Install();
    }
};

TEST_F(Launch, StartsTheToolWithThreeSeparateArgumentsAndItsQueue) {
    // The blank, semicolon, command substitution and quotes would split or change the path if it
    // went through a shell or one joined command line. The argv check demands it back as a single
    // untouched argument.
    std::string path = "/tmp/conf dir; $(touch x) 'q' \"d\"/ZEPH.RSP";
    snprintf(outputFileName, sizeof outputFileName, "%s", path.c_str());
    launch.toolRc = 4;
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 4);
    EXPECT_EQ(launch.createdName, "\\QUEUES\\MORVA.QUE");
    EXPECT_EQ(launch.createdFlags, 0u);
    EXPECT_EQ(launch.program, "QVSETUP.EXE");
    EXPECT_EQ(launch.argv, (std::vector<std::string>{"QVSETUP.EXE", "/R", path, "/Q"}));
    EXPECT_EQ(launch.termQueue, "\\QUEUES\\MORVA.QUE");
    EXPECT_EQ(launch.timeoutMs, 10u * 60u * 1000u);
    EXPECT_EQ(launch.calls,
              (std::vector<std::string>{"create", "start", "read", "release", "close"}));
    EXPECT_EQ(launch.released, launch.handedOut);
    EXPECT_EQ(launch.closedQueue, queueHandle);
}

struct OutcomeCase {
    const char *what;
    int startRc;
    int readRc;
    NoticeKind notice;
    uint16_t toolRc;
    uint16_t expect;
    std::vector<std::string> calls;
};

TEST_F(Launch, OutcomesAndCleanUp) {
    const std::vector<std::string> normal = {"create", "start", "read", "release", "close"};
    // When the read itself fails there is no element to release, and the session is ended before
    // the queue is closed.
    const std::vector<std::string> ended = {"create", "start", "read", "end", "close"};
    // The tool's result is an unsigned 16-bit value: 65108 must come back as such and not as -428.
    // Failures of the launch itself give 2, a value the tool may also return, as the "result 2"
    // row shows.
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
        launch = LaunchLog{};
        launch.startRc = c.startRc;
        launch.readRc = c.readRc;
        launch.notice = c.notice;
        launch.toolRc = c.toolRc;
        EXPECT_EQ(LaunchQVSETUP(outputFileName), c.expect);
        EXPECT_EQ(launch.calls, c.calls);
        EXPECT_EQ(launch.closedQueue, queueHandle);
        // Index 3 follows create, start and read. The size check comes first because a failed
        // start logs just three calls.
        if (c.calls.size() > 3 && c.calls[3] == "end") {
            EXPECT_EQ(launch.endedSid, launch.sid);
        }
        EXPECT_EQ(launch.released, launch.handedOut);
    }
}

TEST_F(Launch, QueueThatCannotBeCreatedStartsNothing) {
    // The create fails before a handle exists, so neither a start nor a close may follow.
    launch.createRc = 1;
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 2);
    EXPECT_EQ(launch.calls, (std::vector<std::string>{"create"}));
}

TEST_F(Launch, UnterminatedOutputFileNameStartsNothing) {
    // Fills the array to its last byte, leaving no terminator within RSP_PATH_SIZE. The launch has
    // to notice this before it creates the queue.
    memset(outputFileName, 'A', sizeof outputFileName);
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 2);
    EXPECT_TRUE(launch.calls.empty());
    // The array is global, so it is left holding a terminated string again.
    outputFileName[0] = '\0';
}

} // namespace
