// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// The look of a start (zephctl start --dry-run, and before --restart):
// the library's own routines tell, as they do in the verb, what failed. A
// fault at the look's scratch directory is the look's own, never what
// START_ZEPH would report; one in the configuration is the verb's cause,
// with its file and line.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "names/names.h"
#include "standin/node_home.h"
#include "tests/support/services_fixture.h"
#include "tests/support/test_files.h"
#include "tools/zephctl/start/start_plan.h"

using namespace zephctl;

namespace {

int writeErrno = 0;

int FailingWriteLine(void *, const char *text, size_t length, FILE *f) {
    if (writeErrno) {
        errno = writeErrno;
        return -1;
    }
    return PosixWriteLine(text, length, f);
}

START_ZEPH Request(const char *fqName) {
    START_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_START_ZEPH;
    char ascii[sizeof b.fqcp_name];
    memset(ascii, ' ', sizeof ascii);
    memcpy(ascii, fqName, strlen(fqName));
    Asc2Bcd(b.fqcp_name, (const unsigned char *)ascii, sizeof ascii);
    return b;
}

class StartLook : public ::testing::Test {
  protected:
    void SetUp() override {
        home = zephtest::MakeTempDir("look-home");
        scratch = zephtest::MakeTempDir("look-tmp");
        ASSERT_FALSE(home.empty() || scratch.empty());
        ASSERT_EQ(InitNodeHome(home.c_str(), "DEFAULT"), NODE_HOME_OK);
        for (const char *v : {"DPATH", "TMPDIR"}) {
            const char *was = getenv(v);
            saved.push_back(was ? std::optional<std::string>(was) : std::nullopt);
        }
        setenv("DPATH", home.c_str(), 1);
        setenv("TMPDIR", scratch.c_str(), 1);
        writeErrno = 0;
        svc.record.write_line = FailingWriteLine;
        svc.Install();
    }
    void TearDown() override {
        const char *names[] = {"DPATH", "TMPDIR"};
        for (size_t i = 0; i < saved.size(); i++)
            saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
        zephtest::RemoveTree(home);
        zephtest::RemoveTree(scratch);
    }
    ScopedServices svc;
    std::string home, scratch;
    std::vector<std::optional<std::string>> saved;
};

TEST_F(StartLook, AScratchFaultIsTheLooksOwnAndAConfigurationFaultTheVerbs) {
    StartPlan fine = PlanStart(Request("NETA.CP1"), false);
    ASSERT_TRUE(fine.ok) << fine.problem;
    EXPECT_EQ(fine.branch, LOOK_BRANCH_START);
    EXPECT_FALSE(fine.restart);
    EXPECT_TRUE(fine.failure.is_null());

    // No room in the scratch directory: the rewrite there fails.
    writeErrno = ENOSPC;
    StartPlan full = PlanStart(Request("NETA.CP1"), false);
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.ownFailure) << full.problem;
    EXPECT_EQ(full.primaryRc, 0);
    ASSERT_TRUE(full.failure.is_object()) << full.problem;
    EXPECT_EQ(full.failure["file"].get<std::string>().rfind(scratch, 0), 0u) << full.failure;
    EXPECT_EQ(full.failure["errno"], ENOSPC);
    EXPECT_NE(full.problem.find("scratch directory"), std::string::npos) << full.problem;
    writeErrno = 0;

    // The default configuration's last line has no end: the verb's fault.
    const std::string rsp = home + "/config/DEFAULT.RSP";
    std::string text = zephtest::ReadFile(rsp);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    ASSERT_TRUE(zephtest::WriteFile(rsp, text));
    StartPlan unended = PlanStart(Request("NETA.CP1"), false);
    EXPECT_FALSE(unended.ok);
    EXPECT_FALSE(unended.ownFailure);
    EXPECT_EQ(unended.primaryRc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(unended.secondaryRc, SRC_CONFIG_FAILED);
    ASSERT_TRUE(unended.failure.is_object());
    EXPECT_EQ(unended.failure["file"], rsp);
    EXPECT_GT(unended.failure["line"].get<int>(), 0);

    // An invalid name: the library's check names the field.
    StartPlan bad = PlanStart(Request("1NETA.CP"), false);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.ownFailure);
    EXPECT_EQ(bad.failure["field"], "fqcp_name") << bad.failure;
}

TEST_F(StartLook, WithoutAScratchDirectoryTheLookFailsOnItsOwn) {
    setenv("TMPDIR", (scratch + "/missing").c_str(), 1);
    StartPlan p = PlanStart(Request("NETA.CP1"), false);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.ownFailure);
    EXPECT_EQ(p.problemFile, scratch + "/missing");
    EXPECT_EQ(p.problemErrno, ENOENT);
}

} // namespace
