// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's global options and its failures as JSON: --json and --home stand
// before or after the command words; with --json every failure is the one
// JSON object {"error": {"message", "exit_status"}} on stdout.
#include "tests/tools/cli_run.h"

class CliGlobal : public NodeHomeTest {};

TEST_F(CliGlobal, HomeAndJsonStandAnywhere) {
    // DPATH leads nowhere: only --home can bring the verb to this node home.
    CliOptions o;
    o.env = {"DPATH=/nonexistent", "PATH=" + BinDir() + ":/usr/bin:/bin"};
    const std::vector<std::vector<std::string>> lines = {
        {"--home", home_, "--json", "define-local-lu", "-n", "LUA"},
        {"define-local-lu", "-n", "LUB", "--json", "--home", home_},
        {"--json", "define-local-lu", "--home=" + home_, "-n", "LUC"},
    };
    for (const std::vector<std::string> &args : lines) {
        CliResult r = RunZephctl(args, o);
        EXPECT_EQ(r.exitCode, 0) << args[0] << " " << r.out << r.err;
        EXPECT_EQ(r.Json()["primary_rc_name"], "PRC_OK") << r.out;
    }
    nlohmann::json lus = Run({"node", "status", "--json"}).Json()["local_lus"];
    ASSERT_EQ(lus.size(), 3u) << lus.dump();
    EXPECT_EQ(lus[2]["lu_name"], "LUC");
}

TEST(CliJsonErrors, EveryFailureIsOneJsonObjectWithItsStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{"--json"}, 2, "subcommand is required"},
        {{"strat", "--json"}, 2, "did you mean 'start'"},
        {{"--json", "node", "stauts"}, 2, "did you mean 'status'"},
        {{"start", "--json"}, 2, "--fqcp-name is required"},
        {{"stop", "--force", "--json"}, 2, "--force"},
        {{"start", "-n", "NETA.CP", "-m", "255.255.0", "--json"}, 2, "--mask"},
        {{"--json", "names", "LU*", "-m", "255.0.0.0", "-s", "10.0.0.0"}, 2, "192.168.5.0/24"},
        {{"names", "1LU*", "-m", "255.0.0.0", "-s", "10.0.0.0/24", "--json"}, 3, "LU***"},
        {{"--home", "/srv/a:b", "stop", "--json"}, 2, "cannot hold ':'"},
        // An empty --home (an unset variable) never falls back to DPATH.
        {{"--home", "", "stop", "--json"}, 2, "empty node home"},
        {{"stop", "--home=", "--json"}, 2, "a node home directory is needed"},
        {{"stop", "--json", "--home="}, 2, "--home"},
        {{"help", "strat", "--json"}, 2, "did you mean 'start'"},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        std::string line;
        for (const std::string &a : c.args)
            line += " " + a;
        EXPECT_EQ(r.exitCode, c.status) << line << "\n" << r.out << r.err;
        nlohmann::json j = r.Json();
        ASSERT_TRUE(j.contains("error")) << line << "\n" << r.out;
        EXPECT_EQ(j.size(), 1u) << r.out;
        EXPECT_EQ(j["error"]["exit_status"], c.status) << line;
        std::string message = j["error"]["message"];
        EXPECT_NE(message.find(c.says), std::string::npos) << line << "\n" << message;
    }
}

// Every command reports a failure the same way: with --json the error
// object on stdout and its message on stderr as well.
TEST(CliJsonErrors, EveryCommandAlsoPutsTheMessageOnStderr) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"start", "--json"}, 2},
        {{"node", "init", "/", "--json"}, 2},
        {{"--home", "/nonexistent/zeph", "node", "status", "--json"}, 4},
        {{"--home", "/nonexistent/zeph", "lu", "list", "--json"}, 1},
        {{"lu", "delete", "LU1", "--partner-ip", "10.0.0.1", "--json"}, 2},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args[0] << "\n" << r.out << r.err;
        std::string message = r.Json()["error"]["message"];
        EXPECT_NE(r.err.find("zephctl: " + message), std::string::npos) << c.args[0] << "\n"
                                                                        << r.err;
    }
}

TEST(CliVersionHelp, VersionAndHelpCommand) {
    CliResult v = RunZephctl({"--version"});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    EXPECT_NE(v.out.find("zephctl 1."), std::string::npos) << v.out;
    // zephctl runs the verbs through its own copy of the library, linked
    // in, and says so; the node library is the one the loader found.
    EXPECT_NE(v.out.find("library zeph 1."), std::string::npos) << v.out;
    EXPECT_NE(v.out.find(", linked into zephctl\n"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("libqvnode.so.1"), std::string::npos) << v.out;
    nlohmann::json j = RunZephctl({"--version", "--json"}).Json();
    EXPECT_EQ(j["library_linkage"], "static");
    EXPECT_EQ(j["library_version"], j["version"]);
    std::string libraryPath = j["library_path"];
    EXPECT_EQ(libraryPath.substr(libraryPath.rfind('/') + 1), "zephctl") << libraryPath;
    EXPECT_NE(j["node_library_path"].get<std::string>().find("libqvnode.so"), std::string::npos);
    EXPECT_FALSE(j.contains("library_soname"));

    struct Case {
        std::vector<std::string> args;
        const char *usage;
    } cases[] = {
        {{"help"}, "Usage: zephctl [OPTIONS] SUBCOMMAND"},
        {{"help", "start"}, "Usage: zephctl start [OPTIONS]"},
        {{"help", "node", "init"}, "Usage: zephctl node init [OPTIONS] dir"},
    };
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.usage << r.err;
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
    }
    // The exit-status table stands in the top-level help, once.
    CliResult top = RunZephctl({"help"});
    size_t first = top.out.find("Exit status");
    ASSERT_NE(first, std::string::npos) << top.out;
    EXPECT_EQ(top.out.find("Exit status", first + 1), std::string::npos);
    EXPECT_EQ(RunZephctl({"help", "start"}).out.find("Exit status"), std::string::npos);
}
