// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's help and its refusal of command lines it cannot carry out: exit
// status 2, a message on stderr that names the problem, nothing on stdout.
#include "tests/tools/cli_run.h"

// Checks the command line surface of zephctl without a node home: help, rejected arguments and the
// handling of a key from the environment. The first two tests are tables of argument lists, each
// run in a process of its own through RunZephctl and matched by a fragment of the expected text.
// The third passes its own environment and searches the output for the key itself. The tests share
// no state, so a new case is normally one more row.
TEST(CliUsage, EveryCommandHasHelp) {
    struct Case {
        std::vector<std::string> args;
        const char *usage;
    } cases[] = {
        {{"--help"}, "Usage: zephctl [OPTIONS] SUBCOMMAND"},
        {{"start", "--help"}, "Usage: zephctl start [OPTIONS]"},
        {{"stop", "--help"}, "Usage: zephctl stop [OPTIONS]"},
        {{"define-local-lu", "--help"}, "Usage: zephctl define-local-lu [OPTIONS]"},
        {{"define-partner-lu", "--help"}, "Usage: zephctl define-partner-lu [OPTIONS]"},
        {{"node", "--help"}, "Usage: zephctl node [OPTIONS] SUBCOMMAND"},
        {{"node", "init", "--help"}, "Usage: zephctl node init [OPTIONS] dir"},
        {{"node", "status", "--help"}, "Usage: zephctl node status [OPTIONS]"},
        {{"node", "reset", "--help"}, "Usage: zephctl node reset [OPTIONS]"},
        {{"names", "--help"}, "Usage: zephctl names [OPTIONS] template"},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.usage;
        // A substring match, so the text around the usage line may change freely, while the usage
        // line itself may not.
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
    }
    // The top-level help lists the exit statuses.
    CliResult top = RunZephctl({"--help"});
    EXPECT_NE(top.out.find("3  parameter check"), std::string::npos) << top.out;
}

// Each row pairs a command line with a fragment that its message must contain. Several rows sit
// just past a limit: a suffix of 221 characters against "at most 220", or the nine characters of
// LUNAME123 against "at most 8".
TEST(CliUsage, RefusesBadCommandLinesWithAClearMessage) {
    struct Case {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{}, "A subcommand is required"},
        {{"launch"}, "unknown command 'launch'"},
        {{"node", "start"}, "unknown command 'start'"},
        {{"stop", "--force"}, "--force"},
        {{"define-local-lu"}, "--lu-name is required"},
        {{"define-local-lu", "-n", "LUNAME123"}, "the field holds at most 8"},
        {{"start", "-n", "NETWORK1.CPNAME123"}, "the field holds at most 17"},
        {{"start", "-n", "NETA.CP", "--mask", "255.255.255"}, "'255.255.255' is not a mask"},
        {{"start", "-n", "NETA.CP", "--mask", "255.255.255.0x"}, "is not a mask"},
        {{"start", "-n", "NETA.CP", "--conwait-secs", "70000"}, "--conwait-secs"},
        {{"start", "-n", "NETA.CP", "--conwait-secs", "-1"}, "--conwait-secs"},
        {{"start", "-n", "NETA.CP", "--conwait-secs", "ten"}, "--conwait-secs"},
        {{"start", "-n", "NETA.CP", "--suffix", std::string(221, 'a')}, "at most 220"},
        {{"define-partner-lu", "-n", "NETA.PL", "--alt-alias", "ALTALIAS9"}, "at most 8"},
        {{"define-partner-lu", "-n", "NETA.PL", "--partner-ip", "10.1.1"}, "dotted IPv4"},
        {{"define-local-lu", "-n", "LU1", "--nau-address", "256"}, "--nau-address"},
        {{"names", "LU*", "-m", "255.255.255.0", "-s", "10.0.0.0"}, "A.B.C.D/PREFIX"},
        {{"names", "LU*", "-m", "255.255.255.0", "-s", "10.0.0.1/24"}, "did you mean 10.0.0.0/24"},
        {{"names", "LU*", "-m", "255.0.0.0", "-s", "10.0.0.0/7"}, "larger than the /8"},
        {{"names", "LU*", "-m", "255.0.0.0", "-s", "10.0.0.0/8", "--list"}, "--list"},
        {{"names", "LUNAME123*", "-m", "255.0.0.0", "-s", "10.0.0.0/24"}, "longer than 8"},
        {{"names", "LU*", "-s", "10.0.0.0/24"}, "--mask is required"},
        {{"node"}, "subcommand"},
    };
    // Failures are recorded with EXPECT, so one bad row does not hide the rows after it.
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        std::string line;
        // Arguments are cut to 30 characters to keep the 221-character suffix from flooding a
        // failure message.
        for (const std::string &a : c.args)
            line += " " + a.substr(0, 30);
        EXPECT_EQ(r.exitCode, 2) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << line << "\nstderr: " << r.err;
        EXPECT_EQ(r.out, "") << line;
    }
}

// Covers a key that is accepted, with eight characters, and one that is refused, with nine.
TEST(CliUsage, TakesTheKeyFromTheEnvironmentAndNeverShowsIt) {
    CliOptions o;
    o.env = {"ZEPH_KEY=SECRET12", "DPATH=/nonexistent", "PATH=/usr/bin:/bin"};
    // The name 1LU makes the verb fail its parameter check, hence 3 and not the 2 of a refused
    // command line; the report with its block is still printed, which gives the key a place where
    // it could show.
    CliResult r = RunZephctl({"define-local-lu", "-n", "1LU", "--json"}, o);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.find("SECRET12"), std::string::npos) << r.out;
    EXPECT_EQ(r.Json()["block"]["key"], "(set)");
    // stop is given no key option here, yet the variable's length is still checked, and the
    // refusal must not quote the value.
    CliResult tooLong = RunZephctl({"stop"}, {{"ZEPH_KEY=SECRET123"}});
    EXPECT_EQ(tooLong.exitCode, 2) << tooLong.err;
    EXPECT_EQ(tooLong.err.find("SECRET123"), std::string::npos) << tooLong.err;
}
