// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// What zephctl says about values: a refused value is named with its option
// and a correct example of its kind (a number with CLI11's range); a mask may be a prefix length; a
// non-contiguous mask is taken with a warning; names for one host prints
// that host's name.
#include "tests/tools/cli_run.h"

TEST(CliMessages, RefusedValuesNameOptionValueAndAnExample) {
    struct Case {
        std::vector<std::string> args;
        const char *named;   // option and value
        const char *example; // a value of that kind
    } cases[] = {
        {{"start", "-n", "NETA.CP", "-m", "255.255.0"}, "--mask: '255.255.0'", "/24"},
        {{"start", "-n", "NETA.CP", "-m", "/33"}, "--mask: '/33'", "255.255.255.0"},
        {{"define-local-lu", "-n", "LU", "-m", "24"}, "--mask: '24'", "/24"},
        {{"define-partner-lu", "-n", "NETA.PL", "--partner-ip", "10.1"},
         "--partner-ip: '10.1'",
         "10.1.200.37"},
        {{"start", "-n", "NETA.CP", "--conwait-secs", "ten"},
         "--conwait-secs: Value ten",
         "range 0 to 65535"},
        {{"define-local-lu", "-n", "LU", "--nau-address", "256"},
         "--nau-address: Value 256",
         "range 0 to 255"},
        {{"define-local-lu", "-n", "LUNAME123"}, "--lu-name: 'LUNAME123'", "LU***"},
        {{"names", "LU*", "-m", "/24", "-s", "10.0.0.0"}, "--subnet '10.0.0.0'", "192.168.5.0/24"},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.named << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.example), std::string::npos) << r.err;
    }
}

TEST(CliMessages, MasksAsPrefixLengthsAndNonContiguousOnes) {
    struct Case {
        std::string mask;
        const char *dotted;
        bool warned;
    } cases[] = {
        {"/24", "255.255.255.0", false},      {"/0", "0.0.0.0", false},
        {"/32", "255.255.255.255", false},    {"255.255.0.0", "255.255.0.0", false},
        {"255.0.255.0", "255.0.255.0", true},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl({"names", "LU***", "-m", c.mask, "-s", "10.1.2.0/24", "--json"});
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 4) << c.mask << r.err;
        EXPECT_EQ(r.Json()["mask"], c.dotted) << c.mask;
        EXPECT_EQ(r.err.find("not contiguous") != std::string::npos, c.warned) << c.mask << r.err;
    }
}

TEST(CliMessages, NamesForOneHostPrintsItsName) {
    // 192.168.5.77 under /24: host bits 77 = 00010 01101 -> "02D".
    CliResult text = RunZephctl({"names", "NETA.CP***", "-m", "/24", "-s", "192.168.5.77/32"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("name          NETA.CP02D\n"), std::string::npos) << text.out;
    CliResult json =
        RunZephctl({"names", "LU***", "-m", "255.255.255.0", "-s", "192.168.5.77/32", "--json"});
    EXPECT_EQ(json.Json()["name"], "LU02D") << json.out;
}
