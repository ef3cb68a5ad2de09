// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Whatever the caller does with SIGCHLD (leaves it at its default, ignores
// it, or reaps every child in a handler of its own), the library learns
// how its programs ended: the setup tool's result, the stop command's exit
// status, and whether a detached start ran. No child is left behind.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <string>
#include <tuple>

#include "config/config.h"
#include "tests/support/launch_support.h"
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

using namespace launchtest;

namespace {

// The rewrite's ZEPH.RSP, as the start verb hands it to the launch.
char outputFileName[RSP_PATH_SIZE];

enum Sigchld { SIGCHLD_DEFAULT, SIGCHLD_IGNORED, SIGCHLD_REAPED };
const char *const sigchldNames[] = {"default", "ignored", "reaped"};

// A caller's handler that reaps every child it can, as daemons do. No
// SA_RESTART: the library's waits see EINTR too.
void ReapEveryChild(int) {
    int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

// The caller's SIGCHLD handling for the life of the object.
struct CallerSigchld {
    struct sigaction saved;
    explicit CallerSigchld(Sigchld how) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = how == SIGCHLD_DEFAULT   ? SIG_DFL
                        : how == SIGCHLD_IGNORED ? SIG_IGN
                                                 : ReapEveryChild;
        sigaction(SIGCHLD, &sa, &saved);
    }
    ~CallerSigchld() { sigaction(SIGCHLD, &saved, nullptr); }
};

// True when this process has no child left, reaped or not.
bool NoChildLeft() {
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class SigchldTable : public ::testing::TestWithParam<std::tuple<Sigchld, int>> {
  protected:
    ScopedServices svc; // the real services
    std::string dir;
    void SetUp() override {
        svc.Install();
        dir = MakeTempDir("sigchld");
        ASSERT_FALSE(dir.empty());
        snprintf(outputFileName, sizeof outputFileName, "%s/ZEPH.RSP", dir.c_str());
    }
    void TearDown() override { RemoveTree(dir); }
};

TEST_P(SigchldTable, ToolAndStopResultsComeBack) {
    Sigchld how = std::get<0>(GetParam());
    int exitCode = std::get<1>(GetParam());
    std::string tail = "sleep 0.1; exit " + std::to_string(exitCode) + "\n";
    ASSERT_TRUE(WriteFile(dir + "/QVSETUP.EXE", "#!/bin/sh\n" + tail, 0755));
    ASSERT_TRUE(WriteFile(dir + "/QVSTOP", "#!/bin/sh\n" + tail, 0755));
    PathFirst path(dir);
    CallerSigchld caller(how);
    EXPECT_EQ(LaunchQVSETUP(outputFileName), exitCode);
    char stop[] = "QVSTOP";
    char abnormal[] = "ABNORMAL";
    char *argv[] = {stop, abnormal, nullptr};
    EXPECT_EQ(GetServices()->run_program(GetServices()->context, stop, argv, 20000, nullptr),
              exitCode);
    EXPECT_TRUE(NoChildLeft());
}

INSTANTIATE_TEST_SUITE_P(Callers, SigchldTable,
                         ::testing::Combine(::testing::Values(SIGCHLD_DEFAULT, SIGCHLD_IGNORED,
                                                              SIGCHLD_REAPED),
                                            ::testing::Values(0, 4, 20)),
                         [](const ::testing::TestParamInfo<SigchldTable::ParamType> &info) {
                             return std::string(sigchldNames[std::get<0>(info.param)]) + "_exit" +
                                    std::to_string(std::get<1>(info.param));
                         });

class SigchldDetached : public ::testing::TestWithParam<Sigchld> {};

TEST_P(SigchldDetached, DetachedStartIsReportedAndLeavesNoChild) {
    std::string dir = MakeTempDir("sigchld");
    ASSERT_FALSE(dir.empty());
    std::string out = dir + "/ran";
    std::string script = "echo ran > '" + out + ".tmp'; mv '" + out + ".tmp' '" + out + "'";
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, script.data(), nullptr};
    {
        CallerSigchld caller(GetParam());
        EXPECT_EQ(GetDefaultServices()->start_detached(GetDefaultServices()->context, "sh", argv),
                  0);
        char missing[] = "zeph-no-such-program";
        char *none[] = {missing, nullptr};
        EXPECT_NE(
            GetDefaultServices()->start_detached(GetDefaultServices()->context, missing, none), 0);
        EXPECT_TRUE(NoChildLeft());
    }
    std::string ran;
    for (int i = 0; i < 200 && ran.empty(); ++i) {
        usleep(10000);
        ran = Slurp(out);
    }
    EXPECT_EQ(ran, "ran\n");
    RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Callers, SigchldDetached,
                         ::testing::Values(SIGCHLD_DEFAULT, SIGCHLD_IGNORED, SIGCHLD_REAPED),
                         [](const ::testing::TestParamInfo<Sigchld> &info) {
                             return std::string(sigchldNames[info.param]);
                         });

} // namespace
