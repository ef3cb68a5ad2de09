// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl names as a script sees it: --json parsed back, names listed per
// host, exit status 0 for a plan without collisions, 4 with, 3 for a
// template that is no valid name.
#include "tests/tools/cli_run.h"

TEST(CliNames, ListsTheNamesOfTheWorkedExamples) {
    struct Case {
        const char *tmpl, *mask, *host, *name;
    } cases[] = {
        {"LU***", "255.255.255.0", "192.168.5.77", "LU02D"},
        {"A*******", "0.0.0.0", "10.1.200.37", "A0503K15"},
        {"LU***", "255.0.255.0", "10.1.200.37", "LU095"},
        {"NETA.CP***", "255.255.255.0", "192.168.5.77", "NETA.CP02D"},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl(
            {"names", c.tmpl, "-m", c.mask, "-s", std::string(c.host) + "/32", "--list", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        nlohmann::json j = r.Json();
        ASSERT_EQ(j["names"].size(), 1u);
        EXPECT_EQ(j["names"][0]["address"], c.host);
        EXPECT_EQ(j["names"][0]["name"], c.name) << c.tmpl;
        EXPECT_EQ(j["verdict"], "unique");
    }
}

TEST(CliNames, ReportsCollisionsUnusedAndUncoveredBits) {
    CliResult r = RunZephctl({"names", "LU*", "-m", "255.255.255.0", "-s", "192.168.5.0/24",
                              "--examples", "1", "--json"});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["verdict"], "collisions");
    EXPECT_EQ(j["exit_code"], 4);
    EXPECT_EQ(j["hosts"], 254);
    EXPECT_EQ(j["distinct_names"], 32);
    EXPECT_EQ(j["bits"]["unused"]["mask"], "0.0.0.224");
    ASSERT_EQ(j["collisions"].size(), 1u);
    EXPECT_EQ(j["collisions"][0]["name"], "LU1");
    EXPECT_EQ(j["collisions"][0]["examples"][0], "192.168.5.1");
    EXPECT_EQ(j["collisions"][0]["examples"][1], "192.168.5.33");

    // Here the template is wide enough for the eight host bits, but the /16 also varies the third
    // octet, which the mask hides: 256 hosts share each such name.
    CliResult u = RunZephctl({"names", "LU**", "-m", "255.255.255.0", "-s", "10.1.0.0/16"});
    EXPECT_EQ(u.exitCode, 4);
    EXPECT_NE(u.out.find("uncovered 0.0.255.0 (8 bits)"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("LU01  256 hosts: 10.1.0.1 10.1.1.1"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("verdict       collisions"), std::string::npos) << u.out;

    // Ten bits vary in a /22 and two asterisks carry ten, so no two hosts meet.
    CliResult ok = RunZephctl({"names", "LU**", "-m", "255.255.0.0", "-s", "10.1.0.0/22"});
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
    EXPECT_NE(ok.out.find("verdict       unique"), std::string::npos) << ok.out;
}

TEST(CliNames, RefusesAnInvalidTemplateAsAParameterCheck) {
    for (const char *t : {"1LU*", "*LU", "NETA.*LU", "lu*"}) {
        CliResult r = RunZephctl({"names", t, "-m", "255.255.255.0", "-s", "10.0.0.0/24"});
        EXPECT_EQ(r.exitCode, 3) << t << r.err;
        EXPECT_NE(r.err.find("is not a valid"), std::string::npos) << r.err;
        // A refusal must leave standard output empty, so a script never takes part of a plan for a
        // result.
        EXPECT_EQ(r.out, "");
    }
}
