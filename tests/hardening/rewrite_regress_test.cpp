// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Regression cases found by fuzzing the rewriter.
//
// A handled keyword whose value opens a nesting level ("NAME = (" inside
// LOCAL_CP) used to be replaced by a line that opens none, while the
// nesting count follows the line as read: the rewrite reported success
// with an unbalanced ZEPH.RSP that its own reader (and the setup tool)
// reject. Sound is either a rewrite that fails with SRC_CONFIG_FAILED and
// leaves ZEPH.RSP alone, or a ZEPH.RSP that reads back. The fuzz corpus
// keeps the same input
// (fuzz/corpus/parse_rewrite/regress-handled-keyword-opens-level).
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "tests/hardening/hardening_support.h"
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

TEST(RewriteRegressions, HandledKeywordOpeningALevelNeverGivesAFileThatDoesNotRead) {
    ScopedServices svc;
    svc.Install();
    std::string dir = MakeTempDir("regress");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(WriteFile(dir + "/IN.RSP", "LOCAL_CP=(\r\n  NAME = (\r\n  )\r\n)\r\n"));
    const std::string earlier = "* earlier\r\n";
    ASSERT_TRUE(WriteFile(dir + "/ZEPH.RSP", earlier));

    START_ZEPH read = StartBlock("NETA.CP1", "CP1", "a.invalid");
    ParseConfig(&read, dir.c_str(), "IN", RSP_READ, nullptr);
    ASSERT_EQ(read.primary_rc, 0) << "the input itself is well formed";

    START_ZEPH b = StartBlock("NETA.CP1", "CP1", "a.invalid");
    ParseConfig(&b, dir.c_str(), "IN", RSP_REWRITE, nullptr);
    if (b.primary_rc != 0) {
        EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
        EXPECT_EQ(ReadFile(dir + "/ZEPH.RSP"), earlier);
    } else {
        START_ZEPH back;
        memset(&back, 0, sizeof back);
        ParseConfig(&back, dir.c_str(), "ZEPH", RSP_READ, nullptr);
        EXPECT_EQ(back.primary_rc, 0) << "the rewrite succeeded with a file that does not read:\n"
                                      << ReadFile(dir + "/ZEPH.RSP");
    }
    RemoveTree(dir);
}

} // namespace
