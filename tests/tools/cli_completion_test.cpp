// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The bash completion script: the installed file is what zephctl makes of
// its own commands and options (so it cannot drift), and bash, having
// sourced it, completes commands, options and values with it.
#include <fstream>
#include <sstream>

#include "tests/tools/cli_run.h"

namespace {

const std::string scriptPath =
    std::string(ZEPH_SOURCE_DIR) + "/tools/zephctl/cli/zephctl.bash-completion";

// The completions bash offers for the words typed so far (the last one
// being completed), one a line.
std::string Complete(const std::vector<std::string> &words, const CliOptions &options = {}) {
    std::string line = "COMP_WORDS=(";
    for (const std::string &w : words)
        line += "'" + w + "' ";
    line += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _zephctl; printf '%s\\n' \"${COMPREPLY[@]}\"";
    CliResult r = RunProgram(
        "/bin/bash", {"--norc", "--noprofile", "-c", "source '" + scriptPath + "' && " + line},
        options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

} // namespace

TEST(CliCompletion, TheScriptIsWhatZephctlMakesOfItsCommands) {
    std::ifstream f(scriptPath);
    std::stringstream file;
    file << f.rdbuf();
    CliResult made = RunZephctl({"__bash-completion"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Installed, it names no place of the source tree.
    EXPECT_EQ(made.out.find("tools/zephctl"), std::string::npos);
    EXPECT_EQ(file.str(), made.out)
        << "tools/zephctl/cli/zephctl.bash-completion is stale; regenerate it with\n"
           "  zephctl __bash-completion > tools/zephctl/cli/zephctl.bash-completion";
}

TEST(CliCompletion, BashCompletesCommandsOptionsAndValues) {
    struct Case {
        std::vector<std::string> words;
        const char *offered; // all of these, one a line
        const char *notOffered;
    } cases[] = {
        {{"zephctl", ""},
         "start\nstop\ndefine-local-lu\ndefine-partner-lu\nnode\nnames\nhelp\n",
         "__bash-completion"},
        {{"zephctl", "st"}, "start\nstop\n", "names"},
        {{"zephctl", "node", ""}, "init\ncheck\nstatus\n", "start"},
        {{"zephctl", "lu", ""}, "list\ndelete\n", "init"},
        {{"zephctl", "lu", "delete", "LU1", "--dr"}, "--dry-run\n", "--restart"},
        {{"zephctl", "--json", "node", "s"}, "status\n", "init"},
        {{"zephctl", "start", "--dr"}, "--dry-run\n", "--restart"},
        {{"zephctl", "start", "-n", "NETA.CP", "--re"}, "--restart\n", "--dry-run"},
        {{"zephctl", "define-partner-lu", "--alt"}, "--alt-alias\n", "--mask"},
        {{"zephctl", "names", "--"}, "--subnet\n", "--fqcp-name"},
        {{"zephctl", "stop", "--"}, "--json\n", "--dry-run"},
        {{"zephctl", "help", "node", ""}, "init\n", "--json"},
        {{"zephctl", "start", "--mask", ""}, "255.255.255.0\n/24\n", "--dry-run"},
        {{"zephctl", "lu", "delete", "--mask", "/2"}, "/24\n/20\n", "255.255.255.0"},
    };
    for (const Case &c : cases) {
        std::string words;
        for (const std::string &w : c.words)
            words += w + " ";
        std::string got = Complete(c.words);
        std::istringstream want(c.offered);
        for (std::string w; std::getline(want, w);)
            EXPECT_NE(("\n" + got).find("\n" + w + "\n"), std::string::npos)
                << words << "-> " << got;
        EXPECT_EQ(("\n" + got).find(std::string("\n") + c.notOffered + "\n"), std::string::npos)
            << words << "-> " << got;
    }
    // --home takes a directory.
    std::string dirs = Complete({"zephctl", "node", "status", "--home", "/us"});
    EXPECT_NE(dirs.find("/usr"), std::string::npos) << dirs;
}

// apply's file is a file; lu delete's name one of the node's LUs, of the
// home --home names when it is given.
TEST_F(NodeHomeTest, BashCompletesApplyFilesAndTheNodesLuNames) {
    ASSERT_EQ(Run({"define-local-lu", "-n", "LUCOMP1"}).exitCode, 0);
    ASSERT_EQ(Run({"define-partner-lu", "-n", "NETA.PLCOMP"}).exitCode, 0);
    std::ofstream(root_ + "/node.yml") << "node: {}\n";
    CliOptions o;
    o.env = env_;
    std::string files = Complete({"zephctl", "apply", root_ + "/no"}, o);
    EXPECT_NE(files.find(root_ + "/node.yml\n"), std::string::npos) << files;

    std::string names = Complete({"zephctl", "lu", "delete", ""}, o);
    EXPECT_NE(names.find("LUCOMP1\n"), std::string::npos) << names;
    EXPECT_NE(names.find("NETA.PLCOMP\n"), std::string::npos) << names;
    EXPECT_EQ(Complete({"zephctl", "lu", "delete", "NETA"}, o), "NETA.PLCOMP\n");

    // The home named on the command line, not the one along DPATH.
    CliOptions elsewhere = o;
    elsewhere.env.push_back("DPATH=/nonexistent");
    EXPECT_EQ(Complete({"zephctl", "lu", "delete", "LU"}, elsewhere), "\n");
    EXPECT_EQ(Complete({"zephctl", "--home", home_, "lu", "delete", "LU"}, elsewhere), "LUCOMP1\n");
}
