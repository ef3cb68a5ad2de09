// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl where the node's library offers no view of its state (no
// QvnNodeQueries, no plugin in the profile): the commands that must see
// the node say so, and never read the stand-in's files in its place.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/standin/standin_support.h"

namespace {

TEST(NoView, CommandsThatNeedTheNodesViewSaySo) {
    TempNodeHome home;
    setenv("LD_LIBRARY_PATH", NODE_WITHOUT_VIEW_DIR, 1);
    const std::vector<std::vector<std::string>> commands = {
        {"lu", "list"},
        {"node", "status"},
        {"lu", "delete", "LU1"},
    };
    for (const std::vector<std::string> &args : commands) {
        std::vector<std::string> argv = {ZEPHCTL};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(args[0] + " " + args[1]);
        ProgramResult r = RunProgram(argv);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(r.err.find("the node offers no view of its state"), std::string::npos) << r.err;
    }
    unsetenv("LD_LIBRARY_PATH");
}

// A definition the node accepted, issued or tried, where its definitions
// cannot be seen: whether they changed is not known, never "unchanged".
TEST(NoView, ADefinitionNeverClaimsWhatItCouldNotSee) {
    TempNodeHome home;
    setenv("LD_LIBRARY_PATH", NODE_WITHOUT_VIEW_DIR, 1);
    const std::vector<std::vector<std::string>> commands = {
        {"define-local-lu", "-n", "LU1"},
        {"define-local-lu", "-n", "LU1", "--dry-run"},
        {"define-partner-lu", "-n", "NETA.PLU1", "--partner-ip", "10.1.200.37"},
        {"define-partner-lu", "-n", "NETA.PLU1", "--dry-run"},
    };
    for (const std::vector<std::string> &args : commands) {
        std::vector<std::string> argv = {ZEPHCTL};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(argv.back());
        ProgramResult text = RunProgram(argv);
        EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
        EXPECT_NE(text.out.find("not known"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("the node offers no view of its state"), std::string::npos)
            << text.out;
        EXPECT_EQ(text.out.find("unchanged"), std::string::npos) << text.out;
        EXPECT_EQ(text.out.find("would change nothing"), std::string::npos) << text.out;

        argv.push_back("--json");
        ProgramResult json = RunProgram(argv);
        EXPECT_EQ(json.exitCode, 0) << json.out << json.err;
        // The printed form, as a script's JSON parser reads it.
        EXPECT_NE(json.out.find("\"changed\": null"), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"changed_unknown\": \"the node offers no view"),
                  std::string::npos)
            << json.out;
    }
    unsetenv("LD_LIBRARY_PATH");
}

} // namespace
