// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A caller holding the configuration directory's lock runs the setup tool
// and is hit by a signal meant for it while the tool runs. A caller that
// ignores the signal (Ctrl-C or a hangup to its process group) gets the
// tool's result as if nothing happened. A caller that dies of it, or is
// killed with SIGKILL, takes the tool with it: the lock is free at once and
// the tool's whole group is gone within a second or two.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <string>

#include "base/monotonic_ms.h"
#include "config/config.h"
#include "services/services.h"
#include "tests/support/launch_support.h"
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

using namespace launchtest;

namespace {

// Gone, or a zombie of somebody else's.
bool ProcessGone(pid_t pid) {
    std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

bool GoneWithin(pid_t pid, uint64_t ms) {
    for (uint64_t until = MonotonicMs() + ms; MonotonicMs() < until; usleep(10000))
        if (ProcessGone(pid)) return true;
    return ProcessGone(pid);
}

struct CallerCase {
    const char *name;
    int ignored;   // the signal the caller ignores, 0 none
    int signal;    // what the test sends while the tool runs
    bool toGroup;  // to the caller's process group (a Ctrl-C), or to it alone
    bool survives; // the caller goes on and gets the tool's result
};
void PrintTo(const CallerCase &c, std::ostream *os) {
    *os << c.name;
}
const CallerCase callerCases[] = {
    {"KilledCaller", 0, SIGKILL, false, false},
    {"CtrlCToACallerThatDiesOfIt", 0, SIGINT, true, false},
    {"CtrlCToACallerThatIgnoresIt", SIGINT, SIGINT, true, true},
    {"HangupToACallerThatIgnoresIt", SIGHUP, SIGHUP, true, true},
};

class CallerSignalled : public ::testing::TestWithParam<CallerCase> {
  protected:
    ScopedServices svc; // the real services
    std::string dir, cfg;
    void SetUp() override {
        svc.Install();
        dir = MakeTempDir("caller");
        ASSERT_FALSE(dir.empty());
        cfg = dir + "/cfg";
        ASSERT_EQ(mkdir(cfg.c_str(), 0755), 0);
        // The tool: a helper in its group, its pid told, then it runs until
        // the test says go (bounded at about 30 s).
        ASSERT_TRUE(WriteFile(dir + "/QVSETUP.EXE",
                              "#!/bin/sh\nd='" + dir +
                                  "'\nsleep 30 & echo $! > \"$d/helper\"\n"
                                  "echo $$ > \"$d/tool.tmp\"; mv \"$d/tool.tmp\" \"$d/tool\"\n"
                                  "i=0; while [ ! -e \"$d/go\" ] && [ $i -lt 1500 ]; do "
                                  "sleep 0.02; i=$((i+1)); done\nkill $!\nexit 4\n",
                              0755));
    }
    void TearDown() override { RemoveTree(dir); }
    pid_t PidIn(const std::string &name) { return (pid_t)atoi(Slurp(dir + "/" + name).c_str()); }
};

TEST_P(CallerSignalled, ToolEndsWithItsCallerOrNotAtAll) {
    const CallerCase &c = GetParam();
    PathFirst path(dir);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        close(result[0]);
        setpgid(0, 0);
        if (c.ignored) signal(c.ignored, SIG_IGN);
        uintptr_t lock = 0;
        if (PosixLockDirectory(cfg.c_str(), 0, &lock) != 0) _exit(90);
        char rsp[RSP_PATH_SIZE];
        snprintf(rsp, sizeof rsp, "%s/ZEPH.RSP", cfg.c_str());
        int rc = LaunchQVSETUP(rsp);
        _exit(write(result[1], &rc, sizeof rc) == (ssize_t)sizeof rc ? 0 : 91);
    }
    close(result[1]);
    for (int i = 0; i < 1000 && PidIn("tool") <= 0; ++i)
        usleep(10000);
    pid_t tool = PidIn("tool"), helper = PidIn("helper");
    ASSERT_GT(tool, 0);
    ASSERT_GT(helper, 0);

    ASSERT_EQ(kill(c.toGroup ? -caller : caller, c.signal), 0);
    if (c.survives) {
        usleep(200000); // the signal has landed
        ASSERT_TRUE(WriteFile(dir + "/go", ""));
    }
    int status = 0;
    ASSERT_EQ(waitpid(caller, &status, 0), caller);
    uint64_t callerGone = MonotonicMs();
    int rc = -1;
    bool gotResult = read(result[0], &rc, sizeof rc) == (ssize_t)sizeof rc;
    close(result[0]);
    if (c.survives) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(gotResult);
        EXPECT_EQ(rc, 4);
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_FALSE(gotResult);
        // The lock went with the caller: nothing else of it holds the
        // directory.
        uintptr_t lock = 0;
        EXPECT_EQ(PosixLockDirectory(cfg.c_str(), 2000, &lock), 0);
        EXPECT_LT(MonotonicMs() - callerGone, 2000u);
        PosixUnlockDirectory(lock);
    }
    EXPECT_TRUE(GoneWithin(tool, 3000));
    EXPECT_TRUE(GoneWithin(helper, 3000));
    if (!ProcessGone(tool)) kill(-tool, SIGKILL); // what is left of a failed run
}

INSTANTIATE_TEST_SUITE_P(Signals, CallerSignalled, ::testing::ValuesIn(callerCases),
                         [](const ::testing::TestParamInfo<CallerCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
