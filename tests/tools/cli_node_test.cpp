// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl node init and node status: a ready home, settings that a shell can
// take as they are printed, and the state read back.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/cli_run.h"

TEST_F(NodeHomeTest, InitMakesAHomeThatStatusReads) {
    EXPECT_TRUE(std::filesystem::exists(home_ + "/QV.INI"));
    EXPECT_TRUE(std::filesystem::exists(home_ + "/config/DEFAULT.RSP"));
    CliResult r = Run({"node", "status", "--json"});
    ASSERT_EQ(r.exitCode, 3) << r.err; // stopped
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["state"], "stopped");
    EXPECT_EQ(j["default_config"], "DEFAULT");
    EXPECT_EQ(j["active_config"], "");
    EXPECT_TRUE(j["local_lus"].empty());
    EXPECT_TRUE(j["partner_lus"].empty());

    CliResult text = Run({"node", "status"});
    EXPECT_EQ(text.exitCode, 3); // stopped
    EXPECT_NE(text.out.find("state            stopped"), std::string::npos) << text.out;

    // init again keeps the home; reset erases the definitions.
    ASSERT_EQ(Run({"define-local-lu", "-n", "LU1"}).exitCode, 0);
    ASSERT_EQ(RunZephctl({"node", "init", home_}).exitCode, 0);
    EXPECT_EQ(Run({"node", "status", "--json"}).Json()["local_lus"].size(), 1u);
    ASSERT_EQ(Run({"node", "reset", "--yes"}).exitCode, 0);
    EXPECT_TRUE(Run({"node", "status", "--json"}).Json()["local_lus"].empty());
}

// node reset says what it would erase and erases it only when told so:
// --yes, or "y" on the terminal; --dry-run and every other answer keep all.
TEST_F(NodeHomeTest, ResetAsksBeforeItErases) {
    const bool haveScript = access("/usr/bin/script", X_OK) == 0;
    // On a terminal of its own (script), with ANSWER typed.
    auto onTerminal = [&](const std::string &answer) {
        CliOptions o;
        o.env = env_;
        return RunProgram("/bin/bash",
                          {"--norc", "-c",
                           "printf '" + answer + "\\n' | /usr/bin/script -qec \"'" + BinDir() +
                               "/zephctl' node reset\" /dev/null"},
                          o);
    };
    struct Case {
        const char *what;
        std::function<CliResult()> run;
        int exitCode;
        bool erased;
        const char *said;
        bool needsScript = false;
    };
    const Case cases[] = {
        {"--dry-run",
         [&] {
             return Run({"node", "reset", "--dry-run"});
         },
         0, false, "would erase 2 local LUs and 1 partner LU of the node in "},
        {"--dry-run --json",
         [&] {
             return Run({"node", "reset", "--dry-run", "--json"});
         },
         0, false, "\"local_lus\": 2"},
        {"no terminal to ask",
         [&] {
             return Run({"node", "reset"});
         },
         2, false, "give --yes"},
        {"--json without --yes",
         [&] {
             return Run({"node", "reset", "--json"});
         },
         2, false, "give --yes"},
        {"answered no", [&] { return onTerminal("n"); }, 1, false, "not confirmed", true},
        {"answered nothing", [&] { return onTerminal(""); }, 1, false, "not confirmed", true},
        {"answered yes", [&] { return onTerminal("y"); }, 0, true, "[y/N]", true},
        {"--yes",
         [&] {
             return Run({"node", "reset", "--yes"});
         },
         0, true, "reset: stopped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsScript && !haveScript) continue;
        ASSERT_EQ(Run({"define-local-lu", "-n", "LUR1"}).exitCode, 0);
        ASSERT_EQ(Run({"define-local-lu", "-n", "LUR2"}).exitCode, 0);
        ASSERT_EQ(
            Run({"define-partner-lu", "-n", "NETA.PLUR1", "--partner-ip", "192.0.2.9"}).exitCode,
            0);
        CliResult r = c.run();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        nlohmann::json st = Run({"node", "status", "--json"}).Json();
        EXPECT_EQ(st["local_lus"].size(), c.erased ? 0u : 2u) << st;
        EXPECT_EQ(st["partner_lus"].size(), c.erased ? 0u : 1u) << st;
    }
}

TEST(CliNode, InitPrintsSettingsThatAShellTakesAsTheyAre) {
    char dir[] = "/tmp/zephctl-quote-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Blanks, a single quote and shell characters in the path.
    std::string home = std::string(dir) + "/it's a $(home) `x`";
    std::string script = "eval \"$('" ZEPHCTL_PATH "' node init --default MYCFG \"$1\")\" && "
                         "printf '%s\\n' \"$DPATH\" && command -v QVSTART";
    CliResult init = RunZephctl({"node", "init", home, "--default", "MYCFG"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_NE(init.out.find("export DPATH="), std::string::npos) << init.out;

    std::string outFile = std::string(dir) + "/out";
    // The path reaches sh as an argument, never as part of the script.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FILE *f = freopen(outFile.c_str(), "w", stdout);
        (void)f;
        execl("/bin/sh", "sh", "-c", script.c_str(), "sh", home.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream f(outFile);
    std::string dpath, qvstart;
    std::getline(f, dpath);
    std::getline(f, qvstart);
    EXPECT_EQ(dpath, std::filesystem::canonical(home).string());
    EXPECT_EQ(qvstart, BinDir() + "/QVSTART");

    CliOptions inHome;
    inHome.env = {"DPATH=" + dpath};
    EXPECT_EQ(RunZephctl({"node", "status", "--json"}, inHome).Json()["default_config"], "MYCFG");
    std::filesystem::remove_all(dir);
}

TEST(CliNode, StatusWithoutAHomeFails) {
    CliOptions o;
    o.env = {"DPATH=/nonexistent"};
    CliResult r = RunZephctl({"node", "status"}, o);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("no node home: no QV.INI in /nonexistent (the directories of DPATH)"),
              std::string::npos)
        << r.err;
    char dir[] = "/tmp/zephctl-bad-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // ZEPH is the name of the file that START_ZEPH writes.
    CliResult bad = RunZephctl({"node", "init", std::string(dir) + "/home", "--default", "ZEPH"});
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_NE(bad.err.find("cannot set up the node home"), std::string::npos) << bad.err;
    std::filesystem::remove_all(dir);
}

// node changes: the token holds while the node is only read, and moves with
// every change of its definitions.
TEST_F(NodeHomeTest, ChangesTokenMovesWithTheNodeOnly) {
    auto token = [&] {
        CliResult r = Run({"node", "changes", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.Json()["token"].get<std::string>();
    };
    const std::string fresh = token();
    EXPECT_EQ(fresh.size(), 16u);
    // Reads (they touch the store's shared-memory index) change nothing.
    Run({"node", "status", "--json"});
    Run({"lu", "list", "--json"});
    Run({"define-local-lu", "-n", "LU1", "--dry-run"});
    EXPECT_EQ(token(), fresh);
    ASSERT_EQ(Run({"define-local-lu", "-n", "LU1"}).exitCode, 0);
    const std::string defined = token();
    EXPECT_NE(defined, fresh);
    ASSERT_EQ(Run({"lu", "delete", "LU1"}).exitCode, 0);
    EXPECT_NE(token(), defined);
}
