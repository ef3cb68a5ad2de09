// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's claims at its edges: a start in a process whose low
// descriptors are all taken still tells what it did; every failed dry run
// names its cause; outside text reaches the terminal without its control
// characters; a dry run killed outright leaves its scratch for the next
// run to remove.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

class CliEdges : public NodeHomeTest {};

// Whether text holds a byte a terminal takes as a control: C0 but tab and
// line feed, DEL, or a UTF-8 C1 control.
bool HasControl(const std::string &text) {
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] < 0xA0 &&
            (unsigned char)text[i + 1] >= 0x80)
            return true;
    }
    return false;
}

TEST_F(CliEdges, AStartWithEveryLowDescriptorTakenSaysItStartedTheNode) {
    // The shell holds 3 to 9 open and hands them to zephctl.
    std::string command = "exec 3</dev/null 4</dev/null 5</dev/null 6</dev/null 7</dev/null "
                          "8</dev/null 9</dev/null; exec \"$0\" --json start -n NETA.CP1";
    CliOptions options;
    options.env = env_;
    options.timeoutSeconds = 400;
    CliResult r = RunProgram("/bin/sh", {"-c", command, BinDir() + "/zephctl"}, options);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["changed"], true) << r.out;
    EXPECT_EQ(j["branch"], "start") << r.out;
    EXPECT_EQ(Run({"node", "status", "--json"}).Json()["state"], "active");
}

TEST_F(CliEdges, EveryFailedDryRunNamesItsCause) {
    const std::vector<std::vector<std::string>> cases = {
        {"define-local-lu", "-n", "1LU", "--dry-run"},
        {"define-partner-lu", "-n", "BAD", "--dry-run"},
        {"start", "-n", "1.X", "--dry-run"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        CliResult r = Run(args);
        EXPECT_NE(r.exitCode, 0);
        const std::string all = r.out + r.err;
        size_t at = all.find("cause: ");
        ASSERT_NE(at, std::string::npos) << all;
        EXPECT_EQ(all.find("not known"), std::string::npos) << all;
        const std::string cause = all.substr(at + 7, all.find('\n', at) - at - 7);
        EXPECT_GT(cause.size(), 10u) << all;
    }
}

TEST_F(CliEdges, ADryRunThatCannotReadTheNodeClaimsNoChange) {
    // No node home along DPATH: what the node holds is not known.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"define-local-lu", "-n", "LU1", "--dry-run", "--json"},
          std::vector<std::string>{"define-partner-lu", "-n", "NETA.PLU1", "--dry-run",
                                   "--json"}}) {
        SCOPED_TRACE(args[0]);
        CliResult r = Run(args, {{"DPATH"}});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(r.Json()["changed"].is_null()) << r.out;
    }
    CliResult text = Run({"define-local-lu", "-n", "LU1", "--dry-run"}, {{"DPATH"}});
    EXPECT_NE(text.out.find("not known"), std::string::npos) << text.out;
}

TEST_F(CliEdges, OutsideTextReachesTheTerminalWithoutItsControls) {
    const std::string esc = "\x1b[31m", osc = "\x1b]0;title\x07",
                      csi = "\xC2\x9B"
                            "2J";
    // A state file whose key holds escape sequences, a FILE path that does,
    // and a value with a C1 control.
    const std::string keyFile = root_ + "/keys.yml";
    std::ofstream(keyFile) << "local_lus:\n  - lu_name: LU1\n    " << esc << "key" << csi
                           << ": 1\n";
    const std::string valueFile = root_ + "/value.yml";
    std::ofstream(valueFile) << "local_lus:\n  - lu_name: \"LU" << csi << "\"\n";
    struct Case {
        std::vector<std::string> args;
        const char *shown; // how the control is written, where the text is shown
    } cases[] = {
        {{"apply", keyFile}, "\\x1B[31mkey\\u009B2J"},
        {{"apply", root_ + "/no" + osc + ".yml"}, "no\\x1B]0;title\\x07.yml"},
        {{"apply", valueFile}, "LU\\xC2\\x9B2J"},
        {{"apply", "--json", keyFile}, "\\x1B[31mkey\\u009B2J"},
        {{"define-local-lu", "-n", "LU" + esc, "--dry-run"}, nullptr},
        // A raw 8-bit CSI, which no field of a block can hold: refused.
        {{"define-partner-lu", "-n", "NETA.P1", "--partner-host",
          "ws\x9B"
          "2J",
          "--dry-run"},
         "ws\\x9B2J"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        CliResult r = Run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(HasControl(r.err)) << r.err;
        EXPECT_FALSE(HasControl(r.out)) << r.out;
        // Said, not dropped: the control written as text.
        if (c.shown) {
            EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliEdges, ADryRunRemovesTheScratchThatAKilledOneLeft) {
    const std::string tmp = root_ + "/tmp";
    ASSERT_TRUE(fs::create_directory(tmp));
    // A process that is gone: a child that has exited and been reaped.
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string gone = tmp + "/zephctl-dry-run-" + std::to_string(dead) + "-a1B2c3";
    const std::string live = tmp + "/zephctl-dry-run-" + std::to_string(getpid()) + "-a1B2c3";
    const std::string other = tmp + "/zephctl-dry-run-notapid";
    for (const std::string &d : {gone, live, other}) {
        ASSERT_TRUE(fs::create_directory(d));
        std::ofstream(d + "/ZEPH.RSP") << "copy\n";
    }
    CliOptions options;
    options.env.push_back("TMPDIR=" + tmp);
    CliResult r = Run({"start", "-n", "NETA.CP1", "--dry-run"}, options);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(gone)) << "the killed run's scratch is left";
    EXPECT_TRUE(fs::exists(live + "/ZEPH.RSP")) << "a live process's scratch was removed";
    EXPECT_TRUE(fs::exists(other + "/ZEPH.RSP")) << "a directory of no process was removed";
    // The run's own scratch is gone with it.
    size_t left = 0;
    for (const auto &e : fs::directory_iterator(tmp))
        left += e.path() != live && e.path() != other;
    EXPECT_EQ(left, 0u);
}

} // namespace
