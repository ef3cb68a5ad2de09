// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// LaunchQVSETUP through the real host services, with a script standing in
// for the setup tool first on PATH: the tool's exit status comes back,
// a signal or a missing tool gives 2, and a second launch in the same
// process works because the first released its queue.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

#include "config/config.h"
#include "tests/support/launch_support.h"
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

using namespace launchtest;

namespace {

// The rewrite's ZEPH.RSP, as the start verb hands it to the launch.
char outputFileName[RSP_PATH_SIZE];

class LaunchReal : public ::testing::Test {
  protected:
    ScopedServices svc; // the default record, so earlier fakes are gone
    std::string dir;
    void SetUp() override {
        svc.Install();
        dir = MakeTempDir("launch");
        ASSERT_FALSE(dir.empty());
        snprintf(outputFileName, sizeof outputFileName, "%s/conf dir/ZEPH.RSP", dir.c_str());
    }
    void TearDown() override { RemoveTree(dir); }
    // The tool records its arguments, one a line, then runs `tail`.
    void InstallTool(const std::string &tail) {
        ASSERT_TRUE(WriteFile(dir + "/QVSETUP.EXE",
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${0%/*}/args\"\n" + tail + "\n",
                              0755));
    }
};

TEST_F(LaunchReal, ExitStatusComesBackAndASecondLaunchWorks) {
    PathFirst path(dir);
    InstallTool("exit 4");
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 4);
    EXPECT_EQ(Slurp(dir + "/args"), "/R\n" + std::string(outputFileName) + "\n/Q\n");
    InstallTool("exit 0");
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 0);
    InstallTool("exit 1");
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 1);
}

TEST_F(LaunchReal, SignalOrMissingToolGivesTwoAndTheNextLaunchStillWorks) {
    PathFirst path(dir);
    InstallTool("kill -KILL $$");
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 2);
    unlink((dir + "/QVSETUP.EXE").c_str());
    {
        PathFirst only("/nonexistent-zeph-dir", true);
        EXPECT_EQ(LaunchQVSETUP(outputFileName), 2);
    }
    InstallTool("exit 0");
    EXPECT_EQ(LaunchQVSETUP(outputFileName), 0);
}

} // namespace
