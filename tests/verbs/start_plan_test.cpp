// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The start verb's plan: PlanStart, the look without acting, takes the
// verb's own steps, so what it reports and what it writes into its scratch
// directory are what START_ZEPH then reports and writes, byte for byte;
// and it leaves the configuration directory and the node alone.
#include <string.h>

#include <functional>

#include "tests/support/launch_support.h"
#include "tests/verbs/start_fixture.h"
#include "verbs/start_plan.h"

using namespace starttest;

namespace {

// Runs PlanStart and then the verb on copies of one request, and compares the two. The fixture
// puts this default configuration in place and gives the plan a scratch directory apart from
// cfgDir, so that what each wrote can be told apart. The tests cover the start branch, the compare
// branch and a table of failing steps; in each the plan goes first, while the fake node and the
// files are as arranged.
const std::vector<std::string> defaultCfg = {
    "QVUSERCFG = OLD",
    "LOCAL_CP = (",
    "      NAME = NETX.OLDCP",
    ")",
};

class StartPlanTest : public StartTest {
  public:
    std::string scratch;
    void SetUp() override {
        StartTest::SetUp();
        WriteRsp("DEFAULT", defaultCfg);
        scratch = launchtest::MakeTempDir("scratch");
    }
    void TearDown() override {
        launchtest::RemoveTree(scratch);
        StartTest::TearDown();
    }
};

TEST_F(StartPlanTest, StartBranchWritesWhatTheVerbWrites) {
    // The star makes the verb complete the name from the local address, so this run covers that
    // step as well.
    START_ZEPH request = Request("NETA.CP*");
    START_PLAN plan;
    ASSERT_EQ(PlanStart(&request, scratch.c_str(), &plan), VERB_OK);
    EXPECT_EQ(plan.branch, START_BRANCH_START);
    EXPECT_EQ(plan.failedStep, START_STEP_NONE);
    EXPECT_STREQ(plan.configs.defaultName, "DEFAULT");
    EXPECT_EQ(std::string(plan.rewrite.outputFileName), scratch + "/ZEPH.RSP");
    // These two checks must stay ahead of Run, which writes ZEPH.RSP to the configuration
    // directory and fills world.events.
    EXPECT_FALSE(HasRsp("ZEPH")) << "the look wrote into the configuration directory";
    EXPECT_TRUE(world.events.empty()) << "the look ran a program or slept";

    START_ZEPH b = request;
    Run(b);
    ASSERT_EQ(b.primary_rc, PRC_OK);
    // b began as a copy of request, filler bytes included, so a byte that just one of the two
    // changed shows here.
    EXPECT_EQ(memcmp(&b, &plan.outcome, sizeof b), 0);
    EXPECT_EQ(ReadRsp("ZEPH"), launchtest::Slurp(scratch + "/ZEPH.RSP"));
}

TEST_F(StartPlanTest, CompareBranchReportsWhatTheVerbReports) {
    // Name and suffix both differ from the request's NETA.CP1 and sna.test, which is what leads to
    // SRC_VALUES_REPLACED below.
    WriteRsp("RUNNING", {"LOCAL_CP = (", "      NAME = NETA.CP9", ")", "KORVEL = (",
                         "      SNASUFFIX = other.test", ")"});
    world.actCfg = "RUNNING";
    START_ZEPH request = Request();
    START_PLAN plan;
    ASSERT_EQ(PlanStart(&request, scratch.c_str(), &plan), VERB_OK);
    EXPECT_EQ(plan.branch, START_BRANCH_COMPARE);
    EXPECT_EQ(plan.outcome.secondary_rc, SRC_VALUES_REPLACED);
    // The completed request stays apart from the compared one.
    EXPECT_EQ(memcmp(plan.completed.fqcp_name, request.fqcp_name, sizeof request.fqcp_name), 0);
    START_ZEPH b = request;
    Run(b);
    EXPECT_EQ(memcmp(&b, &plan.outcome, sizeof b), 0);
    EXPECT_FALSE(launchtest::Exists(scratch + "/ZEPH.RSP"));
}

TEST_F(StartPlanTest, EachFailingStepIsNamedWithTheVerbsCodes) {
    struct Row {
        const char *name;
        std::function<void(StartPlanTest *)> arrange;
        START_STEP step;
    } rows[] = {
        {"name", [](StartPlanTest *) {}, START_STEP_COMPLETE},
        {"profile", [](StartPlanTest *t) { remove((t->dir + "/QV.INI").c_str()); },
         START_STEP_PROFILE},
        {"kernel query", [](StartPlanTest *) { world.servicesRc = 2; }, START_STEP_KERNEL_QUERY},
        {"rewrite", [](StartPlanTest *) { world.defCfg = "NONE"; }, START_STEP_REWRITE},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        world.servicesRc = 0;
        world.defCfg = "DEFAULT";
        // Writes QV.INI again after the profile row has removed it; the two lines above undo the
        // other rows' changes in the same way.
        UseConfigDir(cfgDir);
        r.arrange(this);
        // arrange cannot reach the request, so the bad name, which starts with a digit, is chosen
        // here.
        START_ZEPH request = Request(r.step == START_STEP_COMPLETE ? "1BAD.CP" : "NETA.CP1");
        START_PLAN plan;
        EXPECT_EQ(PlanStart(&request, scratch.c_str(), &plan), VERB_FAILED);
        EXPECT_EQ(plan.failedStep, r.step);
        if (r.step == START_STEP_PROFILE) {
            EXPECT_EQ(plan.profileRc, INI_NO_PROFILE);
        }
        START_ZEPH b = request;
        Run(b);
        EXPECT_EQ(b.primary_rc, plan.outcome.primary_rc);
        EXPECT_EQ(b.secondary_rc, plan.outcome.secondary_rc);
    }
}

} // namespace
