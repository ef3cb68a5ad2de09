// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's help and its refusal of command lines it cannot carry out: exit
// status 2, a message on stderr that names the problem, nothing on stdout.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "tests/tools/cli_run.h"

// Runs zephctl through RunZephctl and judges each run by its exit status, its stdout and stderr,
// or the report parsed from --json. The help tests look for usage lines and then walk the command
// tree, with ListedSubcommands turning each help text into the next commands to visit. The refusal
// test is a table of bad command lines, each with a fragment its message must hold. The key tests
// hand over a secret by environment or credential file and search the output for it. Tests share
// no state; the credential test works in a temporary directory of its own.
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
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
    }
    // The top-level help lists the exit statuses.
    CliResult top = RunZephctl({"--help"});
    EXPECT_NE(top.out.find("3  parameter check"), std::string::npos) << top.out;
}

// The subcommands a help text lists, by name.
std::vector<std::string> ListedSubcommands(const std::string &help) {
    // The marker is 14 characters with both its newlines, so at + 14 is the start of the first
    // listed line. Reading stops at the first line without a two-space indent, and the first word
    // of each line before it is the name. A help text without the heading gives an empty list,
    // which the caller takes to mean a command with no subcommands.
    std::vector<std::string> names;
    size_t at = help.find("\nSubcommands:\n");
    if (at == std::string::npos) return names;
    std::istringstream lines(help.substr(at + 14));
    std::string line;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
    }
    return names;
}

// Every command zephctl has, found from its help as a user finds it, has a
// help text beyond its one line: the first paragraph of its section of the
// manual page, which the build takes from the page. A command the page
// does not describe, or a section renamed, leaves the command without one.
TEST(CliUsage, EveryCommandHasItsManualText) {
    // Starts with one empty word list, which stands for zephctl itself. The walk is depth first:
    // each round takes the last entry, runs "help" with its words, and pushes one longer entry per
    // subcommand listed.
    std::vector<std::vector<std::string>> pending = {{}};
    int leaves = 0;
    while (!pending.empty()) {
        std::vector<std::string> words = pending.back();
        pending.pop_back();
        std::vector<std::string> args = {"help"};
        args.insert(args.end(), words.begin(), words.end());
        CliResult r = RunZephctl(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> subs = ListedSubcommands(r.out);
        for (const std::string &sub : subs) {
            // The help command listed at the top is not walked; a "help" below another command
            // would be.
            if (words.empty() && sub == "help") continue;
            std::vector<std::string> w = words;
            w.push_back(sub);
            pending.push_back(w);
        }
        // Only commands without subcommands must have the manual's text. The top level is passed
        // over even when its list comes out empty, so that failure shows in the count of leaves
        // below.
        if (!subs.empty() || words.empty()) continue;
        ++leaves;
        std::string command;
        for (const std::string &w : words)
            command += (command.empty() ? "" : " ") + w;
        // The one line, a blank line, the manual's paragraph, then Usage.
        const size_t blank = r.out.find("\n\n"), usage = r.out.find("\nUsage: ");
        // Must stop the test here: with usage at npos, the subtraction below would give a huge
        // number and the check would pass.
        ASSERT_NE(usage, std::string::npos) << r.out;
        // Measures from the end of the one line to the newline before Usage. With no paragraph
        // between them the two newlines are adjacent and the difference is 1; a paragraph of L
        // characters with a blank line after it gives L + 3, so it takes at least 38 characters to
        // pass.
        EXPECT_TRUE(blank != std::string::npos && blank < usage && usage - blank > 40)
            << "zephctl " << command << " has no text of the manual's:\n"
            << r.out;
    }
    // Guards against a walk that checks nothing. If the Subcommands heading changed, every list
    // would be empty and leaves would stay 0 without any other failure.
    EXPECT_GE(leaves, 18) << "the walk did not reach the commands";
}

// Many rows sit just past a limit: LUNAME123 has 9 characters against 8, NETWORK1.CPNAME123 has 18
// against 17, and the suffix has 221 against 220. The fragments are matched anywhere in stderr, so
// a message may be reworded around them.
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
    for (const Case &c : cases) {
        CliResult r = RunZephctl(c.args);
        std::string line;
        // Arguments are cut to 30 characters to keep the 221-character suffix from swamping a
        // failure message.
        for (const std::string &a : c.args)
            line += " " + a.substr(0, 30);
        EXPECT_EQ(r.exitCode, 2) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << line << "\nstderr: " << r.err;
        EXPECT_EQ(r.out, "") << line;
    }
}

TEST(CliUsage, TakesTheKeyFromTheEnvironmentAndNeverShowsIt) {
    CliOptions o;
    o.env = {"ZEPH_KEY=SECRET12", "DPATH=/nonexistent", "PATH=/usr/bin:/bin"};
    // 1LU passes the command line but fails the parameter check, hence status 3 and not 2. The
    // report still carries the block, so the test can see how the key is shown without a node
    // home.
    CliResult r = RunZephctl({"define-local-lu", "-n", "1LU", "--json"}, o);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.find("SECRET12"), std::string::npos) << r.out;
    EXPECT_EQ(r.Json()["block"]["key"], "(set)");
    // Nine characters are one too many for a key. The refusal must not quote the value, though
    // messages for other options do.
    CliResult tooLong = RunZephctl({"stop"}, {{"ZEPH_KEY=SECRET123"}});
    EXPECT_EQ(tooLong.exitCode, 2) << tooLong.err;
    EXPECT_EQ(tooLong.err.find("SECRET123"), std::string::npos) << tooLong.err;
}

// A service's key comes as a credential (LoadCredential=zeph-key:FILE):
// taken as ZEPH_KEY is, checked alike, never shown; ZEPH_KEY set wins.
TEST(CliUsage, TakesTheKeyFromTheServicesCredential) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, and dir is
    // copied from it only after the call.
    char dirTemplate[] = "/tmp/zeph-credentials-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate, file = dir + "/zeph-key";
    struct Case {
        const char *what;
        const char *text; // nullptr: no credential file
        std::vector<std::string> env;
        int exitCode;
        // nullptr marks a case that must be refused; an empty string means the command runs with
        // no key.
        const char *key; // the block's key as the report shows it
    } cases[] = {
        {"a key and its line end", "SECRET12\n", {}, 3, "(set)"},
        {"a key without a line end", "SECRET12", {}, 3, "(set)"},
        {"an empty file: no key", "", {}, 3, ""},
        {"no credential", nullptr, {}, 3, ""},
        {"longer than a key", "SECRET123\n", {}, 2, nullptr},
        {"two lines", "SECRET\n12\n", {}, 2, nullptr},
        {"ZEPH_KEY set wins", "SECRET123\n", {"ZEPH_KEY=OTHERKEY"}, 3, "(set)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the case before. Otherwise the "no credential" case would find the
        // empty file left by its predecessor. In the first round there is nothing to remove, and
        // the result is ignored.
        unlink(file.c_str());
        if (c.text) {
            FILE *f = fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(c.text, f);
            fclose(f);
        }
        CliOptions o;
        o.env = {"CREDENTIALS_DIRECTORY=" + dir, "DPATH=/nonexistent", "PATH=/usr/bin:/bin",
                 "ZEPH_KEY"};
        // The case's own entries go in last, so ZEPH_KEY=OTHERKEY comes after the bare ZEPH_KEY.
        o.env.insert(o.env.end(), c.env.begin(), c.env.end());
        CliResult r = RunZephctl({"define-local-lu", "-n", "1LU", "--json"}, o);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // SECRET is the common start of the keys written to the file, so this also catches a key
        // shown in part, such as the first of the two lines.
        EXPECT_EQ((r.out + r.err).find("SECRET"), std::string::npos) << r.out << r.err;
        if (c.key) {
            EXPECT_EQ(r.Json()["block"]["key"], c.key) << r.out;
        } else {
            // With --json a refusal is reported on stdout as an error object. Its message must
            // name the credential, so the user knows which source of the key to mend.
            EXPECT_NE(r.Json()["error"]["message"].get<std::string>().find("zeph-key"),
                      std::string::npos)
                << r.out;
        }
    }
    // rmdir removes only an empty directory, so the file goes first.
    unlink(file.c_str());
    rmdir(dir.c_str());
}
