// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's exit statuses are one list: --help shows it, and zephctl(1)
// has an entry for each of its statuses and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "tools/zephctl/cli/exit_codes.h"

using namespace zephctl;

TEST(ExitCodes, TheManualExplainsEachStatusOfTheList) {
    std::ifstream in(std::string(ZEPH_SOURCE_DIR) + "/docs/zephctl.1");
    std::set<int> documented;
    bool inSection = false;
    std::string line, previous;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) inSection = line == ".SH EXIT STATUS";
        if (inSection && previous == ".TP" && line.rfind(".B ", 0) == 0)
            documented.insert(std::stoi(line.substr(3)));
        previous = line;
    }
    size_t count = 0;
    const ExitStatusLine *lines = ExitStatusLines(&count);
    std::set<int> listed;
    const std::string help = ExitStatusHelp();
    for (size_t i = 0; i < count; i++) {
        if (lines[i].status < 0) continue;
        listed.insert(lines[i].status);
        EXPECT_NE(help.find("\n  " + std::to_string(lines[i].status) + "  "), std::string::npos);
    }
    EXPECT_EQ(documented, listed);
}
