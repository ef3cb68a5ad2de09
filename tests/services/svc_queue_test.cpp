// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The host's child sessions and termination queue as this process keeps
// them: names in use, notices with the session id and the exit status,
// signals, the wait bound, ending and closing, and nothing left behind
// (no zombie, no descriptor).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <string>

#include "base/monotonic_ms.h"
#include "tests/support/launch_support.h"
#include "services/services.h"

using namespace launchtest;

namespace {

const char *const queueName = "\\QUEUES\\MORVA.QUE";

struct Started {
    int rc;
    uint32_t sid;
    uint32_t pid;
};

Started StartShell(const std::string &script, const char *queue = queueName,
                   const std::string &arg = "") {
    std::string s = script, name = "sh", a = arg;
    char *argv[] = {name.data(), (char *)"-c", s.data(), name.data(), a.data(), nullptr};
    Started st{0, 0, 0};
    st.rc = PosixStartSession("sh", argv, queue, &st.sid, &st.pid);
    return st;
}

struct Notice {
    int rc;
    uint32_t length;
    QUEUEDATA data;
    SVC_PROGRAM_END end;
};

Notice Read(uintptr_t q, uint32_t timeoutMs = 20000) {
    Notice n{0, 0, {0, 0}, {-1, -1}};
    void *data = nullptr;
    n.rc = PosixReadQueue(q, timeoutMs, &data, &n.length, &n.end);
    if (n.rc == 0 && data) {
        memcpy(&n.data, data, sizeof n.data);
        PosixReleaseElement(data);
    }
    return n;
}

// A pid that is no child of ours any more (reaped).
bool IsReaped(uint32_t pid) {
    int status;
    return waitpid((pid_t)pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

class QueueServices : public ::testing::Test {
  protected:
    uintptr_t q = 0;
    void SetUp() override { ASSERT_EQ(PosixCreateQueue(queueName, 0, &q), 0); }
    void TearDown() override {
        if (q) PosixCloseQueue(q);
    }
};

TEST_F(QueueServices, NameInUseUntilClosed) {
    uintptr_t again = 0, other = 0;
    EXPECT_NE(PosixCreateQueue(queueName, 0, &again), 0);
    ASSERT_EQ(PosixCreateQueue("\\QUEUES\\OTHER.QUE", 0, &other), 0);
    EXPECT_NE(other, q);
    EXPECT_EQ(PosixCloseQueue(q), 0);
    EXPECT_NE(PosixCloseQueue(q), 0);
    q = 0;
    EXPECT_EQ(PosixCreateQueue(queueName, 0, &q), 0);
    EXPECT_EQ(PosixCloseQueue(other), 0);
    std::string tooLong(100, 'Q');
    EXPECT_NE(PosixCreateQueue(tooLong.c_str(), 0, &other), 0);
    EXPECT_NE(PosixCreateQueue("", 0, &other), 0);
}

// The notice folds a signal into 2; how the program ended comes beside it.
TEST_F(QueueServices, NoticeCarriesSessionIdAndExitStatus) {
    struct {
        const char *script;
        uint16_t rc;
        SVC_PROGRAM_END end;
    } cases[] = {{"exit 0", 0, {SVC_END_EXITED, 0}},
                 {"exit 2", 2, {SVC_END_EXITED, 2}},
                 {"exit 4", 4, {SVC_END_EXITED, 4}},
                 {"exit 255", 255, {SVC_END_EXITED, 255}},
                 {"kill -KILL $$", 2, {SVC_END_SIGNALED, SIGKILL}},
                 {"kill -TERM $$", 2, {SVC_END_SIGNALED, SIGTERM}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        Started st = StartShell(c.script);
        ASSERT_EQ(st.rc, SVC_SESSION_STARTED);
        EXPECT_NE(st.sid, 0u);
        EXPECT_LE(st.sid, 0xFFFFu);
        Notice n = Read(q);
        ASSERT_EQ(n.rc, 0);
        EXPECT_EQ(n.length, 4u);
        EXPECT_EQ(n.data.sid, st.sid);
        EXPECT_EQ(n.data.rc, c.rc);
        EXPECT_EQ(n.end.kind, c.end.kind);
        EXPECT_EQ(n.end.value, c.end.value);
        EXPECT_TRUE(IsReaped(st.pid));
    }
    // Nothing is left whose end could be reported: the read does not wait.
    uint64_t t0 = MonotonicMs();
    EXPECT_NE(Read(q, 5000).rc, 0);
    EXPECT_LT(MonotonicMs() - t0, 1000u);
}

TEST_F(QueueServices, ArgumentsReachTheProgramAsTheyAre) {
    std::string dir = MakeTempDir("queue");
    std::string tricky = "a b;$(touch " + dir + "/pwned)`touch " + dir + "/pwned2`'\"";
    Started st = StartShell("printf '%s' \"$1\" > '" + dir + "/out'", queueName, tricky);
    ASSERT_EQ(st.rc, 0);
    EXPECT_EQ(Read(q).data.rc, 0);
    EXPECT_EQ(Slurp(dir + "/out"), tricky);
    EXPECT_FALSE(Exists(dir + "/pwned"));
    EXPECT_FALSE(Exists(dir + "/pwned2"));
    RemoveTree(dir);
}

TEST_F(QueueServices, StartFailures) {
    char prog[] = "zeph-no-such-program";
    char *argv[] = {prog, nullptr};
    uint32_t sid = 0, pid = 0;
    EXPECT_NE(PosixStartSession(prog, argv, queueName, &sid, &pid), 0);
    EXPECT_NE(StartShell("exit 0", "\\QUEUES\\NONE.QUE").rc, 0);
    // Neither left a session behind.
    EXPECT_NE(Read(q, 5000).rc, 0);
}

TEST_F(QueueServices, FirstChildToEndIsReadFirst) {
    Started slow = StartShell("sleep 0.5; exit 1");
    Started fast = StartShell("exit 3");
    ASSERT_EQ(slow.rc, 0);
    ASSERT_EQ(fast.rc, 0);
    EXPECT_NE(slow.sid, fast.sid);
    Notice first = Read(q);
    Notice second = Read(q);
    EXPECT_EQ(first.data.sid, fast.sid);
    EXPECT_EQ(first.data.rc, 3);
    EXPECT_EQ(second.data.sid, slow.sid);
    EXPECT_EQ(second.data.rc, 1);
}

TEST_F(QueueServices, WaitBoundThenEndSessionKillsAndReapsEvenIfTermIsIgnored) {
    std::string dir = MakeTempDir("queue");
    // The shell and its own child both ignore SIGTERM; SIGKILL must follow.
    Started st = StartShell("trap '' TERM; sleep 60 & echo $! > '" + dir + "/child'; wait");
    ASSERT_EQ(st.rc, 0);
    uint64_t t0 = MonotonicMs();
    EXPECT_EQ(Read(q, 300).rc, SVC_QUEUE_TIMEOUT);
    EXPECT_GE(MonotonicMs() - t0, 300u);
    EXPECT_LT(MonotonicMs() - t0, 5000u);
    for (int i = 0; i < 200 && Slurp(dir + "/child").empty(); ++i)
        usleep(10000);
    pid_t grandchild = (pid_t)atoi(Slurp(dir + "/child").c_str());
    ASSERT_GT(grandchild, 0);

    t0 = MonotonicMs();
    EXPECT_EQ(PosixEndSession(st.sid), 0);
    EXPECT_LT(MonotonicMs() - t0, 10000u);
    EXPECT_TRUE(IsReaped(st.pid));
    EXPECT_NE(PosixEndSession(st.sid), 0);
    // The tool's own child went with its group (gone, or a zombie of init).
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::string stat = Slurp("/proc/" + std::to_string(grandchild) + "/stat");
        size_t paren = stat.rfind(')');
        gone = stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
    RemoveTree(dir);
}

TEST_F(QueueServices, ClosingTheQueueEndsAndReapsItsChildren) {
    Started st = StartShell("sleep 60");
    ASSERT_EQ(st.rc, 0);
    EXPECT_EQ(PosixCloseQueue(q), 0);
    q = 0;
    EXPECT_TRUE(IsReaped(st.pid));
    EXPECT_NE(PosixEndSession(st.sid), 0);
}

TEST_F(QueueServices, NoDescriptorLeaksIntoTheChildOrStaysOpen) {
    std::string dir = MakeTempDir("queue");
    int before = CountOpenFds();
    int stray = open("/dev/null", O_RDONLY); // not close-on-exec
    ASSERT_GE(stray, 3);
    Started st = StartShell("ls /proc/$$/fd > '" + dir + "/fds'");
    ASSERT_EQ(st.rc, 0);
    EXPECT_EQ(Read(q).data.rc, 0);
    close(stray);
    std::string fds = Slurp(dir + "/fds");
    EXPECT_EQ(fds.find("\n" + std::to_string(stray) + "\n"), std::string::npos) << fds;
    EXPECT_EQ(CountOpenFds(), before);
    RemoveTree(dir);
}

} // namespace
