// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The start branch: the node runs no configuration, so START_ZEPH writes
// ZEPH.RSP, runs the setup tool on it, starts the node and polls it until
// it is active. The order of the calls and the waits, the accepted setup
// and status results, and the bound on the poll.
#include <ostream>
#include <stdio.h>

#include <algorithm>
#include <string.h>
#include <sys/stat.h>

#include "tests/support/launch_support.h"

#include "tests/verbs/start_fixture.h"

using namespace starttest;

namespace {

const std::vector<std::string> defaultCfg = {
    "QVUSERCFG = OLD",
    "LOCAL_CP = (",
    "      NAME = NETX.OLDCP",
    "      CP_ALIAS = OLDCP",
    ")",
    "SNA_DEFAULTS = (",
    "      DEFAULT_ROUTING_PREFERENCE = 0",
    ")",
};

class StartBranch : public StartTest {
  public:
    void SetUp() override {
        StartTest::SetUp();
        WriteRsp("DEFAULT", defaultCfg);
    }
    std::string ZephRsp() const { return cfgDir + "/ZEPH.RSP"; }
};

TEST_F(StartBranch, RewriteSetupStartThenWaitsAndPolls) {
    world.statusReplies = {{0, 1}, {37, 3}, {0, 2}};
    START_ZEPH before = Request();
    START_ZEPH b = before;
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(b.secondary_rc, 0u);
    EXPECT_EQ(world.events,
              (std::vector<std::string>{"setup", "start", "sleep 5000", "status", "sleep 5000",
                                        "status", "sleep 5000", "status", "sleep 10000"}));
    // The setup tool found ZEPH.RSP written with the request's values.
    EXPECT_EQ(world.setupArgv, (std::vector<std::string>{"QVSETUP.EXE", "/R", ZephRsp(), "/Q"}));
    EXPECT_NE(world.rspAtSetup.find("NAME = NETA.CP1         \r\n"), std::string::npos)
        << world.rspAtSetup;
    EXPECT_NE(world.rspAtSetup.find("SNASUFFIX=sna.test\r\n"), std::string::npos);
    EXPECT_NE(world.rspAtSetup.find("CONNWAIT_SECS=45\r\n"), std::string::npos);
    // The node is started with that file as QVSTART's one argument.
    EXPECT_EQ(world.startProgram, "QVSTART");
    EXPECT_EQ(world.startArgv, (std::vector<std::string>{"QVSTART", ZephRsp()}));
    EXPECT_EQ(ReadRsp("ZEPH"), world.rspAtSetup);
    // Nothing but the codes changed in the block.
    START_ZEPH expect = before;
    expect.primary_rc = 0;
    expect.secondary_rc = 0;
    EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
}

TEST_F(StartBranch, SetupResults) {
    struct {
        uint16_t rc;
        bool goesOn;
    } cases[] = {{0, true},  {4, true},  {65108, true},  {2, false},
                 {1, false}, {3, false}, {65107, false}, {0xFFFF, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rc);
        world.events.clear();
        world.setupRc = c.rc;
        unlink(ZephRsp().c_str());
        START_ZEPH b = Request();
        Run(b);
        EXPECT_TRUE(HasRsp("ZEPH"));
        if (c.goesOn) {
            EXPECT_EQ(b.primary_rc, PRC_OK);
            EXPECT_EQ(b.secondary_rc, 0u);
            EXPECT_EQ(EventsFrom("start").size(), 4u);
        } else {
            EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
            EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
            EXPECT_EQ(world.events, (std::vector<std::string>{"setup"}));
        }
    }
}

TEST_F(StartBranch, StatusResults) {
    struct {
        std::vector<StatusReply> replies;
        bool ok;
    } cases[] = {
        {{{0, 2}}, true},   {{{37, 2}}, true},
        {{{40, 2}}, true},  {{{37, 0}, {40, 1}, {0, 2}}, true},
        {{{1, 2}}, false},  {{{36, 0}}, false},
        {{{41, 0}}, false}, {{{0, 1}, {0xFFFFFFFF, 2}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replies.back().rc);
        world.events.clear();
        world.statusCalls = 0;
        world.statusReplies = c.replies;
        START_ZEPH b = Request();
        Run(b);
        if (c.ok) {
            EXPECT_EQ(b.primary_rc, PRC_OK);
            EXPECT_EQ(b.secondary_rc, 0u);
            EXPECT_EQ(world.events.back(), "sleep 10000");
        } else {
            EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
            EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
            EXPECT_EQ(world.events.back(), "status"); // ends at once, node left as it is
        }
        EXPECT_EQ(world.statusCalls, c.replies.size());
        for (const std::string &e : world.events)
            EXPECT_NE(e.rfind("run ", 0), 0u) << e; // the node is never stopped
    }
}

TEST_F(StartBranch, PollThatNeverSeesActiveEndsAtItsBound) {
    world.statusReplies = {{0, 1}};
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    std::vector<std::string> poll = EventsFrom("start");
    ASSERT_GE(poll.size(), 2u);
    EXPECT_EQ(poll[1], "sleep 5000"); // the wait after the start command
    uint64_t polled = 0;
    size_t queries = 0;
    for (size_t i = 2; i < poll.size(); ++i) {
        if (poll[i] == "status")
            ++queries;
        else if (poll[i] == "sleep 5000")
            polled += 5000;
        else
            ADD_FAILURE() << poll[i];
    }
    EXPECT_EQ(polled, 5u * 60u * 1000u);
    EXPECT_EQ(queries, 61u);
    EXPECT_EQ(poll.back(), "status");
}

TEST_F(StartBranch, RewriteFailureRunsNothing) {
    struct {
        const char *what;
        std::string defCfg;
    } cases[] = {{"default configuration missing", "NOSUCH"}, {"no configuration name", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world.events.clear();
        world.defCfg = c.defCfg;
        START_ZEPH b = Request();
        Run(b);
        EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
        EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
        EXPECT_TRUE(world.events.empty());
        EXPECT_FALSE(HasRsp("ZEPH"));
    }
}

TEST_F(StartBranch, StartProgramThatCannotRunFailsAtOnceWithoutPolling) {
    world.startRc = -1;
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    EXPECT_EQ(world.events, (std::vector<std::string>{"setup", "start"}));
    EXPECT_EQ(world.statusCalls, 0u);
}

// The directory lock is held from the node's answer through the poll, and
// released before the last fixed wait.
TEST_F(StartBranch, DirectoryLockedFromTheQueryThroughThePoll) {
    svc.record.lock_directory = FakeLockDirectory;
    svc.record.unlock_directory = FakeUnlockDirectory;
    svc.Install();
    world.statusReplies = {{0, 1}, {0, 2}};
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(b.secondary_rc, 0u);
    EXPECT_TRUE(world.lockedAtQuery);
    EXPECT_FALSE(world.locked);
    EXPECT_EQ(world.lockDir, cfgDir);
    // Longer than a start branch can take: setup bound, waits, poll bound.
    EXPECT_GT(world.lockWaitMs, (10u * 60u + 5u + 5u * 60u) * 1000u);
    EXPECT_EQ(world.events,
              (std::vector<std::string>{"lock", "setup", "start", "sleep 5000", "status",
                                        "sleep 5000", "status", "unlock", "sleep 10000"}));
}

TEST_F(StartBranch, LockHeldThroughEveryFailureAndReleased) {
    svc.record.lock_directory = FakeLockDirectory;
    svc.record.unlock_directory = FakeUnlockDirectory;
    svc.Install();
    struct {
        const char *what;
        uint32_t servicesRc;
        uint16_t setupRc;
        int startRc;
        uint32_t statusRc;
    } cases[] = {{"kernel query", 1, 0, 0, 0},
                 {"setup tool", 0, 2, 0, 0},
                 {"node start", 0, 0, -1, 0},
                 {"status query", 0, 0, 0, 99}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world.events.clear();
        world.servicesRc = c.servicesRc;
        world.setupRc = c.setupRc;
        world.startRc = c.startRc;
        world.statusReplies = {{c.statusRc, 0}};
        world.statusCalls = 0;
        START_ZEPH b = Request();
        Run(b);
        EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
        EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
        ASSERT_FALSE(world.events.empty());
        EXPECT_EQ(world.events.front(), "lock");
        EXPECT_EQ(world.events.back(), "unlock");
        EXPECT_FALSE(world.locked);
    }
}

TEST_F(StartBranch, LockThatCannotBeHadFailsBeforeTheNodeIsAsked) {
    svc.record.lock_directory = FakeLockDirectory;
    svc.record.unlock_directory = FakeUnlockDirectory;
    svc.Install();
    world.lockRc = 3;
    world.servicesRc = 0;
    START_ZEPH b = Request();
    world.lockedAtQuery = true; // stays unless the node is asked
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    EXPECT_EQ(world.events, (std::vector<std::string>{"lock"}));
    EXPECT_TRUE(world.lockedAtQuery);
    EXPECT_FALSE(HasRsp("ZEPH"));
}

// The configuration directory replaced (renamed away, a new one made at
// its path with the same files) while the setup tool runs: the directory
// the verb locked is not the one its path names at the end, so the start
// cannot be reported as done.
int (*fixtureStartSession)(void *, const char *, char *const[], const char *, uint32_t *,
                           uint32_t *);
std::string replacedDir;

int ReplacingStartSession(void *context, const char *program, char *const argv[], const char *queue,
                          uint32_t *sid, uint32_t *pid) {
    int rc = fixtureStartSession(context, program, argv, queue, sid, pid);
    std::string old = replacedDir + ".old";
    EXPECT_EQ(rename(replacedDir.c_str(), old.c_str()), 0);
    EXPECT_EQ(mkdir(replacedDir.c_str(), 0755), 0);
    for (const char *name : {"/DEFAULT.RSP", "/ZEPH.RSP"})
        EXPECT_TRUE(launchtest::WriteFile(replacedDir + name, launchtest::Slurp(old + name)));
    return rc;
}

TEST_F(StartBranch, DirectoryReplacedWhileTheToolRunsFailsTheStart) {
    fixtureStartSession = svc.record.start_session;
    svc.record.start_session = ReplacingStartSession;
    svc.Install();
    replacedDir = cfgDir;
    world.statusReplies = {{0, 2}};
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    // No last fixed wait for a start that is not done.
    EXPECT_EQ(EventsFrom("setup"),
              (std::vector<std::string>{"setup", "start", "sleep 5000", "status"}));
}

} // namespace

namespace {

// The start program's end as the poll learns it: each await takes the
// next answer; past the list the program still runs.
struct AwaitAnswer {
    int rc;
    SVC_PROGRAM_END end;
};
std::vector<AwaitAnswer> awaitAnswers;
size_t awaitCalls = 0;

int FakeAwaitDetached(void *, uint32_t timeoutMs, SVC_PROGRAM_END *end) {
    world.events.push_back("await " + std::to_string(timeoutMs));
    if (awaitCalls >= awaitAnswers.size()) {
        ++awaitCalls;
        return SVC_DETACHED_RUNNING;
    }
    const AwaitAnswer &a = awaitAnswers[awaitCalls++];
    if (a.rc == SVC_DETACHED_ENDED && end) *end = a.end;
    return a.rc;
}

void FakeLeaveDetached(void *) {
    world.events.push_back("leave");
}

// A clock that stands still: the rest of a wait after the hand-over is the
// whole wait, whatever the machine's load.
void StillClock(void *, int64_t *utc, int64_t *mono) {
    if (utc) *utc = 1798111234000000LL;
    if (mono) *mono = 5000000;
}

void FakeTheStartProgram(ScopedServices &svc) {
    svc.record.await_detached = FakeAwaitDetached;
    svc.record.leave_detached = FakeLeaveDetached;
    svc.record.read_clock = StillClock;
    svc.Install();
}

const AwaitAnswer unwatched = {SVC_DETACHED_UNWATCHED, {0, 0}};
const AwaitAnswer handedOver = {SVC_DETACHED_ENDED, {SVC_END_EXITED, 0}};

// What ends the poll before its bound, and what does not: the node back
// at "stopped" after it was seen on its way, a start program that failed
// before the node was active. A node slow to leave "stopped", a start
// program that handed the node over (exit 0), an answer whose status is
// the node's own (37, 40) keep the poll going.
struct PollCase {
    const char *name;
    std::vector<AwaitAnswer> awaits;
    std::vector<StatusReply> replies;
    bool ok;
    std::vector<std::string> events; // from "start" on, "leave" excluded
};

// The case by its name in test output, not as the bytes of the record.
void PrintTo(const PollCase &c, std::ostream *os) {
    *os << c.name;
}

class StartPoll : public StartBranch, public ::testing::WithParamInterface<PollCase> {};

TEST_P(StartPoll, EndsAtOnceOnlyWhenTheStartCannotSucceed) {
    const PollCase &c = GetParam();
    awaitAnswers = c.awaits;
    awaitCalls = 0;
    world.statusReplies = c.replies;
    FakeTheStartProgram(svc);
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, c.ok ? PRC_OK : PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, c.ok ? 0u : SRC_CONFIG_FAILED);
    std::vector<std::string> events;
    for (const std::string &e : EventsFrom("start"))
        if (e != "leave") events.push_back(e);
    EXPECT_EQ(events, c.events);
    // The watch is let go before the verb ends, whatever the end.
    EXPECT_EQ(std::count(world.events.begin(), world.events.end(), "leave"), 2)
        << "before the start and after";
}

const PollCase pollCases[] = {
    {"BackToStoppedAfterStarting",
     {unwatched},
     {{0, 1}, {0, 0}},
     false,
     {"start", "await 5000", "sleep 5000", "status", "sleep 5000", "status"}},
    {"StatusOfTheNodesOwnAnswerIsNotStopped",
     {unwatched},
     {{0, 1}, {37, 0}, {0, 2}},
     true,
     {"start", "await 5000", "sleep 5000", "status", "sleep 5000", "status", "sleep 5000", "status",
      "sleep 10000"}},
    {"StartProgramFailed",
     {{SVC_DETACHED_ENDED, {SVC_END_EXITED, 3}}},
     {{0, 0}},
     false,
     {"start", "await 5000"}},
    {"StartProgramKilled",
     {{SVC_DETACHED_RUNNING, {0, 0}}, {SVC_DETACHED_ENDED, {SVC_END_SIGNALED, 9}}},
     {{0, 0}},
     false,
     {"start", "await 5000", "status", "await 5000"}},
    {"StartProgramHandedTheNodeOver",
     {handedOver},
     {{0, 1}, {0, 2}},
     true,
     {"start", "await 5000", "status", "sleep 5000", "status", "sleep 10000"}},
    {"StopSoonAfterTheHandOver",
     {handedOver},
     {{0, 1}, {0, 0}},
     false,
     {"start", "await 5000", "status", "sleep 5000", "status"}},
};

INSTANTIATE_TEST_SUITE_P(Start, StartPoll, ::testing::ValuesIn(pollCases),
                         [](const ::testing::TestParamInfo<PollCase> &i) {
                             return std::string(i.param.name);
                         });

// A node that never leaves "stopped", after a start program that handed
// it over, is only slow: the whole bound.
TEST_F(StartBranch, NodeSlowToLeaveStoppedGetsTheWholeBound) {
    awaitAnswers = {handedOver};
    awaitCalls = 0;
    world.statusReplies = {{0, 0}};
    FakeTheStartProgram(svc);
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    std::vector<std::string> poll = EventsFrom("start");
    EXPECT_EQ(std::count(poll.begin(), poll.end(), "sleep 5000"),
              61);                     // the settle and 60 of the poll
    EXPECT_EQ(world.statusCalls, 62u); // 61 of the poll and the one at the hand-over
}

} // namespace
