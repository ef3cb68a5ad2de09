// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// On a kernel without pidfds (no pidfd_open, or a waitid that does not know
// P_PIDFD) programs still start and are waited for: STOP_ZEPH runs the
// stop command every time and leaves no zombie, the setup tool's result
// comes back and a detached start runs, whatever the caller does with
// SIGCHLD.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <thread>

#include "api/ZEPHAPI.h"
#include "config/config.h"
#include "services/services.h"
#include "tests/support/launch_support.h"
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

using namespace launchtest;

namespace {

int pidfdCalls = 0;

int NoPidfdOpen(void *, int) {
    ++pidfdCalls;
    errno = ENOSYS;
    return -1;
}

// pidfd_open works, waitid(P_PIDFD) does not (Linux 5.3).
int NoPidfdWait(void *, int, int) {
    ++pidfdCalls;
    errno = EINVAL;
    return -1;
}

// A caller's handler that reaps every child it can.
void ReapEveryChild(int) {
    int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

struct KernelCase {
    const char *name;
    bool noOpen, noWait;
    void (*sigchld)(int); // the caller's SIGCHLD handling
};
void PrintTo(const KernelCase &c, std::ostream *os) {
    *os << c.name;
}
const KernelCase kernelCases[] = {
    {"NoPidfdOpen", true, false, SIG_DFL},
    {"NoPidfdWaitid", false, true, SIG_DFL},
    {"NoPidfdOpenSigchldIgnored", true, false, SIG_IGN},
    {"NoPidfdOpenSigchldReaped", true, false, ReapEveryChild},
};

// Children of this process that are zombies.
int OwnZombies() {
    int zombies = 0;
    DIR *d = opendir("/proc");
    if (d == nullptr) return -1;
    std::string self = std::to_string(getpid());
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string stat = Slurp(std::string("/proc/") + e->d_name + "/stat");
        size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 4 >= stat.size()) continue;
        // ") S PPID ..."
        char state = stat[paren + 2];
        std::string ppid = stat.substr(paren + 4, stat.find(' ', paren + 4) - (paren + 4));
        if (state == 'Z' && ppid == self) ++zombies;
    }
    closedir(d);
    return zombies;
}

class WithoutPidfds : public ::testing::TestWithParam<KernelCase> {
  protected:
    ScopedServices svc;
    std::string dir;
    struct sigaction savedSigchld;
    void SetUp() override {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = GetParam().sigchld;
        sigaction(SIGCHLD, &sa, &savedSigchld);
        if (GetParam().noOpen) svc.record.open_pidfd = NoPidfdOpen;
        if (GetParam().noWait) svc.record.wait_pidfd = NoPidfdWait;
        svc.Install();
        pidfdCalls = 0;
        dir = MakeTempDir("nopidfd");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        sigaction(SIGCHLD, &savedSigchld, nullptr);
        RemoveTree(dir);
    }
};

TEST_P(WithoutPidfds, StopsAndStartsWaitAndLeaveNoZombie) {
    ASSERT_TRUE(
        WriteFile(dir + "/QVSTOP", "#!/bin/sh\necho \"$1\" >> '" + dir + "/stops'\n", 0755));
    ASSERT_TRUE(WriteFile(dir + "/QVSETUP.EXE", "#!/bin/sh\nsleep 0.1; exit 4\n", 0755));
    ASSERT_TRUE(WriteFile(dir + "/QVSTART", "#!/bin/sh\necho ran > '" + dir + "/started'\n", 0755));
    PathFirst path(dir);
    for (int i = 0; i < 20; ++i) {
        STOP_ZEPH stop;
        memset(&stop, 0, sizeof stop);
        stop.opcode = OP_STOP_ZEPH;
        ZEPHAPI(&stop);
        EXPECT_EQ(stop.primary_rc, PRC_OK);
    }
    std::string stops;
    for (int i = 0; i < 20; ++i)
        stops += "ABNORMAL\n";
    EXPECT_EQ(Slurp(dir + "/stops"), stops);
    EXPECT_GT(pidfdCalls, 0);

    char rsp[RSP_PATH_SIZE];
    snprintf(rsp, sizeof rsp, "%s/ZEPH.RSP", dir.c_str());
    EXPECT_EQ(LaunchQVSETUP(rsp), 4);
    char start[] = "QVSTART";
    char *argv[] = {start, rsp, nullptr};
    EXPECT_EQ(svc.record.start_detached(svc.record.context, start, argv), 0);
    std::string ran;
    for (int i = 0; i < 300 && ran.empty(); ++i) {
        usleep(10000);
        ran = Slurp(dir + "/started");
    }
    EXPECT_EQ(ran, "ran\n");

    EXPECT_EQ(OwnZombies(), 0);
    EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "a child is left";
}

INSTANTIATE_TEST_SUITE_P(Kernels, WithoutPidfds, ::testing::ValuesIn(kernelCases),
                         [](const ::testing::TestParamInfo<KernelCase> &info) {
                             return std::string(info.param.name);
                         });

// The waiter of a program sees its caller go by the control socket's far
// end closing (without pidfds there is no parent-death signal). A child
// that another thread of the caller forks without exec must not hold a
// copy of that end: killed -9 during STOP_ZEPH, the caller takes QVSTOP
// with it, whatever its forked child does.
TEST(WithoutPidfdsFork, CallerKilledDuringStopTakesTheStopCommandWithIt) {
    ScopedServices svc;
    svc.record.open_pidfd = NoPidfdOpen;
    svc.Install();
    std::string dir = MakeTempDir("nopidfd-fork");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(WriteFile(dir + "/QVSTOP",
                          "#!/bin/sh\necho $$ > '" + dir + "/stop.tmp'; mv '" + dir +
                              "/stop.tmp' '" + dir + "/stop.pid'; exec sleep 30\n",
                          0755));
    PathFirst path(dir);
    int forked[2];
    ASSERT_EQ(pipe(forked), 0);
    pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        close(forked[0]);
        std::thread forker([&] {
            for (int i = 0; i < 500 && access((dir + "/stop.pid").c_str(), F_OK) != 0; ++i)
                usleep(10000);
            pid_t child = fork(); // and no exec
            if (child == 0) {
                sleep(30);
                _exit(0);
            }
            int32_t pid = child;
            if (write(forked[1], &pid, sizeof pid) != sizeof pid) _exit(1);
        });
        STOP_ZEPH stop;
        memset(&stop, 0, sizeof stop);
        stop.opcode = OP_STOP_ZEPH;
        ZEPHAPI(&stop);
        forker.join();
        _exit(0);
    }
    close(forked[1]);
    int32_t forkedPid = 0;
    ASSERT_EQ(read(forked[0], &forkedPid, sizeof forkedPid), (ssize_t)sizeof forkedPid);
    close(forked[0]);
    int stopPid = atoi(Slurp(dir + "/stop.pid").c_str());
    ASSERT_GT(stopPid, 0);
    kill(caller, SIGKILL);
    waitpid(caller, nullptr, 0);
    // The waiter ends the program's group once it sees its caller gone.
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = kill(stopPid, 0) != 0;
        if (!ended) usleep(10000);
    }
    kill(forkedPid, SIGKILL); // reparented away: not ours to reap
    if (!ended) kill(stopPid, SIGKILL);
    EXPECT_TRUE(ended) << "QVSTOP ran on while the forked child lived";
    RemoveTree(dir);
}

} // namespace
