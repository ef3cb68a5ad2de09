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

} // namespace
