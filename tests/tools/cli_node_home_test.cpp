// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl node status and node init as an administrator's scripts meet
// them: status exit statuses as service managers read them and the
// library's own configuration directory; init's refusals, and an existing
// home kept file for file, getting only what it misses.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/tools/cli_run.h"

namespace {

// Replaces the whole file, byte for byte, so the \r\n line ends survive and later comparisons can
// be exact.
void WriteText(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Reads in binary mode, so a comparison with the text once written also catches a changed line
// end.
std::string ReadText(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A temporary directory of the test's own, removed at the end.
struct TempDir {
    // Stays empty when the directory could not be made; a test should check it before building
    // paths, which would otherwise start at the root.
    std::string path;
    TempDir() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/zephctl-home-XXXXXX";
        if (mkdtemp(dir)) path = dir;
    }
    ~TempDir() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

TEST_F(NodeHomeTest, StatusExitStatusFollowsTheNodeFromStoppedToActive) {
    CliResult stopped = Run({"node", "status"});
    EXPECT_EQ(stopped.exitCode, 3) << stopped.err;
    EXPECT_NE(stopped.out.find("state            stopped"), std::string::npos);

    // The node started directly: starting, then active after about 1 s.
    std::string qvstart = BinDir() + "/QVSTART";
    // system returns 0 only when the command itself ended with status 0. Both paths are quoted for
    // the shell, and DPATH is given in the command because this process does not go through the
    // fixture's Run.
    ASSERT_EQ(system(("DPATH='" + home_ + "' '" + qvstart + "' '" + home_ +
                      "/config/DEFAULT.RSP' >/dev/null 2>&1")
                         .c_str()),
              0);
    // Only these two states may be seen while the node comes up. A starting node still counts as
    // not running, status 3, so a service manager does not take it for ready.
    const std::map<std::string, int> statusOf = {{"starting", 3}, {"active", 0}};
    std::string state;
    // Polls at most 100 times with 50 ms between, at least 5 s of waiting in all, which leaves
    // ample room for the start and still ends if the node never becomes active.
    for (int i = 0; i < 100 && state != "active"; i++) {
        CliResult r = Run({"node", "status", "--json"});
        state = r.Json()["state"].get<std::string>();
        // Any other state ends the test here, before at() could throw for a missing key.
        ASSERT_TRUE(statusOf.count(state)) << r.out;
        EXPECT_EQ(r.exitCode, statusOf.at(state)) << state;
        if (state != "active") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(state, "active");
    ASSERT_EQ(Run({"stop"}).exitCode, 0);
    // After the stop the status is back at 3, so the same command tells the whole cycle.
    EXPECT_EQ(Run({"node", "status"}).exitCode, 3);
}

// The control point and suffix come from the running configuration's own
// response file, read by the library's reader; stopped, they are empty.
TEST_F(NodeHomeTest, StatusShowsTheRunningControlPointAndSuffix) {
    nlohmann::json stopped = Run({"node", "status", "--json"}).Json();
    EXPECT_EQ(stopped["fqcp_name"], "");
    EXPECT_EQ(stopped["cp_alias"], "");
    EXPECT_EQ(stopped["domain_name_suffix"], "");
    EXPECT_TRUE(stopped.contains("local_address"));
    EXPECT_TRUE(stopped.contains("local_host"));
    EXPECT_EQ(Run({"node", "status"}).out.find("control point"), std::string::npos);

    // The ZEPH.RSP a start would write, run by the node's start program.
    CliResult plan = Run({"--json", "start", "-n", "NETA.STCP", "-a", "STAL", "--suffix",
                          "sna.example.net", "--dry-run"});
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    const std::string rsp = home_ + "/config/ZEPH.RSP";
    WriteText(rsp, plan.Json()["rsp_after"].get<std::string>());
    ASSERT_EQ(
        system(("DPATH='" + home_ + "' '" + BinDir() + "/QVSTART' '" + rsp + "' >/dev/null 2>&1")
                   .c_str()),
        0);
    nlohmann::json j;
    for (int i = 0; i < 600; i++) {
        j = Run({"node", "status", "--json"}).Json();
        if (j["state"] == "active") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(j["state"], "active");
    EXPECT_EQ(j["active_config"], "ZEPH");
    EXPECT_EQ(j["fqcp_name"], "NETA.STCP");
    EXPECT_EQ(j["cp_alias"], "STAL");
    EXPECT_EQ(j["domain_name_suffix"], "sna.example.net");
    std::string text = Run({"node", "status"}).out;
    EXPECT_NE(text.find("control point    NETA.STCP, alias STAL\n"), std::string::npos) << text;
    EXPECT_NE(text.find("domain suffix    sna.example.net\n"), std::string::npos) << text;
    EXPECT_NE(text.find("local address    "), std::string::npos) << text;

    // A running configuration whose file went away is said to be unknown.
    std::filesystem::remove(rsp);
    j = Run({"node", "status", "--json"}).Json();
    EXPECT_EQ(j["fqcp_name"], "");
    EXPECT_NE(j["active_config_error"].get<std::string>().find("cannot be read"),
              std::string::npos);
    EXPECT_NE(Run({"node", "status"}).out.find("control point    unknown"), std::string::npos);
    ASSERT_EQ(Run({"stop"}).exitCode, 0);
}

TEST_F(NodeHomeTest, StatusWithoutAUsableHomeIsFourWithTheReason) {
    struct Case {
        const char *what;
        std::vector<std::string> env;
        std::function<void()> breakIt;
        const char *reason;
    };
    const std::string home = home_;
    const Case cases[] = {
        {"no home along DPATH", {"DPATH=/nonexistent"}, [] {}, "no QV.INI in /nonexistent"},
        {"DPATH unset", {"DPATH"}, [] {}, "DPATH is not set"},
        // Never passed over to the next entry's home: the library stops there.
        {"an entry too long for QV.INI before the home",
         {"DPATH=/" + std::string(300, 'd') + ":" + home},
         [] {},
         "too long"},
        {"state not in the node's format",
         {},
         [home] { WriteText(home + "/state/node.cfg", "no record\n"); },
         "not in the node's format"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        CliOptions o;
        o.env = c.env;
        CliResult text = Run({"node", "status"}, o);
        EXPECT_EQ(text.exitCode, 4);
        EXPECT_NE(text.err.find(c.reason), std::string::npos) << text.err;
        CliResult json = Run({"node", "status", "--json"}, o);
        EXPECT_EQ(json.exitCode, 4);
        nlohmann::json j = json.Json();
        EXPECT_EQ(j["error"]["exit_status"], 4) << json.out;
        EXPECT_NE(j["error"]["message"].get<std::string>().find(c.reason), std::string::npos);
    }
}

// The home as zeph-node.service takes it: --home, else DPATH, else DPATH
// of the service's settings file, else /var/lib/zeph. The first that is
// set decides: a DPATH naming no home never falls through to another's.
TEST_F(NodeHomeTest, TheHomeIsChosenAsTheServiceChoosesIt) {
    const std::string other = FreshHome("other");
    const std::string settings = root_ + "/zeph.default";
    const std::string fromFile = "ZEPH_DEFAULTS_FILE=" + settings;
    const bool systemHome = std::filesystem::exists("/var/lib/zeph/QV.INI");
    struct Case {
        const char *what;
        std::string fileText; // "" : no settings file
        std::vector<std::string> env, args;
        std::string foundBy, home; // home "": none
        std::vector<std::string> lookedAt;
    };
    const Case cases[] = {
        {"--home over DPATH and the file",
         "DPATH=" + other + "\n",
         {},
         {"--home", other},
         "option",
         other,
         {other}},
        {"DPATH over the file", "DPATH=" + other + "\n", {}, {}, "DPATH", home_, {home_}},
        {"the file without DPATH",
         "# the service's settings\nDPATH=\"" + other + "\"\n",
         {"DPATH"},
         {},
         "/etc/default/zeph",
         other,
         {settings, other}},
        {"an empty DPATH counts as unset",
         "DPATH=/nowhere:" + other + "\n",
         {"DPATH="},
         {},
         "/etc/default/zeph",
         other,
         {settings, "/nowhere", other}},
        {"a DPATH naming no home does not fall through",
         "DPATH=" + other + "\n",
         {"DPATH=/nowhere"},
         {},
         "DPATH",
         "",
         {"/nowhere"}},
        {"the file naming no home does not fall through",
         "DPATH=/nowhere\n",
         {"DPATH"},
         {},
         "/etc/default/zeph",
         "",
         {settings, "/nowhere"}},
        {"the file sets no DPATH",
         "ZEPH_KEY=x\n",
         {"DPATH"},
         {},
         "default",
         systemHome ? "/var/lib/zeph" : "",
         {settings, "/var/lib/zeph"}},
        {"no file",
         "",
         {"DPATH"},
         {},
         "default",
         systemHome ? "/var/lib/zeph" : "",
         {settings, "/var/lib/zeph"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(settings);
        if (!c.fileText.empty()) WriteText(settings, c.fileText);
        CliOptions o;
        o.env = c.env;
        o.env.push_back(fromFile);
        std::vector<std::string> args = c.args;
        for (const char *w : {"--json", "node", "home"})
            args.push_back(w);
        CliResult r = Run(args, o);
        EXPECT_EQ(r.exitCode, c.home.empty() ? 4 : 0) << r.err;
        nlohmann::json j = r.Json();
        EXPECT_EQ(j["found_by"], c.foundBy) << r.out;
        EXPECT_EQ(j["home"], c.home.empty() ? nlohmann::json() : nlohmann::json(c.home)) << r.out;
        EXPECT_EQ(j["looked_at"], nlohmann::json(c.lookedAt)) << r.out;
        nlohmann::json dirs = c.lookedAt;
        if (c.foundBy == "default" || c.foundBy == "/etc/default/zeph") dirs.erase(0);
        EXPECT_EQ(j["directories"], dirs) << r.out;
        if (c.home.empty()) {
            // The message names every place looked at.
            for (const std::string &place : c.lookedAt)
                EXPECT_NE(r.err.find(place), std::string::npos) << place << ": " << r.err;
            EXPECT_EQ(r.err.find("along DPATH"), std::string::npos) << r.err;
            continue;
        }
        // Every command works on that home: the library's profile lookup
        // and the node's state both come from it.
        args.resize(c.args.size());
        args.insert(args.end(), {"--json", "node", "status"});
        nlohmann::json st = Run(args, o).Json();
        EXPECT_EQ(st["home"], c.home) << st;
        EXPECT_EQ(st["config_dir"], c.home + "/config") << st;
    }
    // The text form says what chose the home.
    WriteText(settings, "DPATH=" + other + "\n");
    CliResult text = Run({"node", "home"}, {{"DPATH", fromFile}});
    EXPECT_EQ(text.out, "node home  " + other + "\nfound by   DPATH of " + settings +
                            "\nlooked at  " + settings + ", " + other + "\n");
}

TEST_F(NodeHomeTest, StatusShowsTheConfigurationDirectoryTheLibraryUses) {
    // The library takes the first place where the key's text stands; the
    // node's own reading takes the line whose key is QVCONFIGPATH.
    std::filesystem::create_directory(home_ + "/libdir");
    // The key's text first occurs inside OLDQVCONFIGPATH, so the two ways of reading give
    // different directories: libdir by text search, config by whole key. Status must show libdir.
    WriteText(home_ + "/QV.INI",
              "OLDQVCONFIGPATH=" + home_ + "/libdir\r\nQVCONFIGPATH=" + home_ + "/config\r\n");
    nlohmann::json j = Run({"node", "status", "--json"}).Json();
    EXPECT_EQ(j["config_dir"], home_ + "/libdir");
    EXPECT_EQ(j["state"], "stopped");

    WriteText(home_ + "/QV.INI", "OTHER=1\r\n");
    CliResult r = Run({"node", "status", "--json"});
    // A profile without the key still marks a usable home with a stopped node, so the status is 3
    // and not 4; the trouble is told in config_dir_error beside an empty directory.
    EXPECT_EQ(r.exitCode, 3);
    j = r.Json();
    EXPECT_EQ(j["config_dir"], "");
    EXPECT_NE(j["config_dir_error"].get<std::string>().find("QVCONFIGPATH"), std::string::npos);
}

TEST(CliNodeInit, RefusesTheRootAndForeignDirectoriesUnlessForced) {
    TempDir t;
    ASSERT_FALSE(t.path.empty());
    std::string foreign = t.path + "/foreign";
    std::filesystem::create_directory(foreign);
    WriteText(foreign + "/notes.txt", "mine\n");
    std::string hidden = t.path + "/hidden";
    std::filesystem::create_directory(hidden);
    // A dot file alone must be enough to make a directory count as not empty.
    WriteText(hidden + "/.profile", "x\n");
    std::string empty = t.path + "/empty";
    std::filesystem::create_directory(empty);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string madeHome; // "" when nothing may be created
    };
    // Remembered so that the check at the end holds on a machine whose root already has such a
    // file.
    const bool rootHadProfile = std::filesystem::exists("/QV.INI");
    // The order matters for the foreign directory: its refusal is tried before --force turns it
    // into a home. For the root, --force changes nothing and the status stays 2, a usage error,
    // while a directory that is not empty gives 1.
    const Case cases[] = {
        {{"node", "init", "/"}, 2, ""},
        {{"node", "init", "/", "--force"}, 2, ""},
        {{"node", "init", t.path + "/foreign/.."}, 1, ""}, // t.path: not empty
        {{"node", "init", foreign}, 1, ""},
        {{"node", "init", hidden}, 1, ""},
        {{"node", "init", empty}, 0, empty},
        {{"node", "init", foreign, "--force"}, 0, foreign},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[2] + (c.args.size() > 3 ? " " + c.args[3] : ""));
        CliResult r = RunZephctl(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find(c.args[2]), std::string::npos) << r.err;
            // The run is repeated without --force. That is sound for these rows, since the only
            // refusal given with --force, the root, is refused with the same status without it.
            CliResult j = RunZephctl({c.args[0], c.args[1], c.args[2], "--json"});
            EXPECT_EQ(j.Json()["error"]["exit_status"], c.exitCode) << j.out;
        } else {
            EXPECT_TRUE(std::filesystem::exists(c.madeHome + "/QV.INI"));
        }
    }
    // Looked at after all the runs, so a refusal that still left a file behind would show, as
    // would a forced init that touched the notes already there.
    EXPECT_EQ(std::filesystem::exists("/QV.INI"), rootHadProfile);
    EXPECT_FALSE(std::filesystem::exists(hidden + "/QV.INI"));
    EXPECT_EQ(ReadText(foreign + "/notes.txt"), "mine\n");
}

TEST(CliNodeInit, AnExistingHomeKeepsEveryFileAndGetsOnlyWhatIsMissing) {
    TempDir t;
    std::string home = t.path + "/home";
    CliResult first = RunZephctl({"node", "init", home, "--default", "MYCFG", "--json"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    nlohmann::json j = first.Json();
    EXPECT_FALSE(j["existing"].get<bool>());
    std::vector<std::string> created = j["created"];
    // The empty part stands for the home directory itself, which must be listed along with what
    // lies in it.
    for (const char *part : {"", "/QV.INI", "/config", "/config/MYCFG.RSP", "/state"})
        EXPECT_NE(std::find(created.begin(), created.end(), home + part), created.end()) << part;

    // Hand-edited: the profile names a directory of the administrator's.
    std::string own = t.path + "/own-config";
    // The named directory does not exist yet, and the comment line and the OTHER entry are there
    // to show that the profile is kept whole and not written anew.
    std::string profile = "; edited by hand\r\nQVCONFIGPATH=" + own + "\r\nOTHER=kept\r\n";
    WriteText(home + "/QV.INI", profile);
    WriteText(home + "/config/MYCFG.RSP", "edited\r\n");

    // No --default this time: the name must come from the home, not fall back to DEFAULT.
    CliResult again = RunZephctl({"node", "init", home, "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    j = again.Json();
    EXPECT_TRUE(j["existing"].get<bool>());
    EXPECT_EQ(j["default_config"], "MYCFG") << "the home's own default stays";
    // The comparison is exact, so creating anything else would fail it, and the directory has to
    // come before the file in it. The extra parentheses keep the macro from splitting the braces
    // at the comma.
    EXPECT_EQ(j["created"], (nlohmann::json{own, own + "/MYCFG.RSP"}));
    EXPECT_EQ(ReadText(home + "/QV.INI"), profile);
    EXPECT_EQ(ReadText(home + "/config/MYCFG.RSP"), "edited\r\n");
    EXPECT_FALSE(std::filesystem::exists(home + "/config/DEFAULT.RSP"));

    // The run before supplied what was missing, so repeating the command must find nothing to do
    // and still succeed.
    CliResult third = RunZephctl({"node", "init", home});
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_NE(third.out.find("# nothing created"), std::string::npos) << third.out;

    // A profile that names no directory is kept; nothing is added beside it.
    WriteText(home + "/QV.INI", "OTHER=1\r\n");
    // Removed so that its absence after the run proves that init did not fall back to the home's
    // own config directory.
    std::filesystem::remove(home + "/config/MYCFG.RSP");
    CliResult broken = RunZephctl({"node", "init", home});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("QVCONFIGPATH"), std::string::npos) << broken.err;
    EXPECT_EQ(ReadText(home + "/QV.INI"), "OTHER=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(home + "/config/MYCFG.RSP"));
}

} // namespace

// The printed PATH line adds the programs' directory only when it is not on
// PATH yet, so that evaluating init's lines again changes nothing.
TEST_F(NodeHomeTest, InitsPathLineAddsTheDirectoryOnce) {
    CliOptions o;
    o.env = {"PATH=/usr/bin:/bin"};
    const std::string zephctl = BinDir() + "/zephctl";
    CliResult r = RunProgram("/bin/bash",
                             {"--norc", "--noprofile", "-c",
                              "for i in 1 2 3; do eval \"$('" + zephctl + "' node init '" + home_ +
                                  "')\" || exit 9; done; echo \"$PATH\""},
                             o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string dir = Run({"node", "init", home_, "--json"}).Json()["node_program_dir"];
    EXPECT_EQ(r.out, "/usr/bin:/bin:" + dir + "\n");
}

// Ctrl-C while START_ZEPH waits: zephctl ends by the signal, having said
// what state the node is in and how to look at it.
TEST_F(NodeHomeTest, AnInterruptedStartSaysWhereTheNodeIs) {
    const std::string zephctl = BinDir() + "/zephctl";
    CliOptions o;
    o.env = env_;
    CliResult r = RunProgram(
        "/bin/bash",
        {"--norc", "--noprofile", "-c",
         "'" + zephctl +
             "' start -n NETA.INTCP & pid=$!; "
             "for i in $(seq 600); do grep -qs active '" +
             home_ + "/node.log' && break; sleep 0.1; done; kill -INT $pid; wait $pid; echo rc=$?"},
        o);
    EXPECT_NE(r.out.find("rc=130"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("START_ZEPH interrupted; the node is active, running configuration ZEPH"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("zephctl node status"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zephctl stop stops it"), std::string::npos) << r.err;
    EXPECT_EQ(Run({"node", "status"}).exitCode, 0);
}

// The node's log: what it did, oldest first, each line with its time; -n
// the last lines; --follow the lines it adds until SIGINT; JSON the lines.
// A verb issued under systemd goes to the journal (stderr) and the file.
TEST_F(NodeHomeTest, NodeLogShowsWhatTheNodeDid) {
    ASSERT_EQ(Run({"define-local-lu", "-n", "LOGLU1", "-a", "LOGAL"}).exitCode, 0);
    // The alias is another LU's: the node refuses it, with its codes.
    ASSERT_NE(Run({"define-local-lu", "-n", "LOGLU2", "-a", "LOGAL"}).exitCode, 0);
    ASSERT_EQ(Run({"lu", "delete", "LOGLU1"}).exitCode, 0);
    CliOptions service;
    service.env = {"INVOCATION_ID=0123456789abcdef0123456789abcdef"};
    CliResult underSystemd = Run({"define-local-lu", "-n", "LOGLU3"}, service);
    ASSERT_EQ(underSystemd.exitCode, 0);
    EXPECT_NE(underSystemd.err.find("defined local LU LOGLU3"), std::string::npos)
        << underSystemd.err;

    CliResult all = Run({"node", "log"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    std::vector<std::string> lines;
    std::istringstream in(all.out);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    const char *const want[] = {"defined local LU LOGLU1 alias LOGAL", "refused DEFINE_LOCAL_LU",
                                "deleted local LU LOGLU1", "defined local LU LOGLU3"};
    ASSERT_EQ(lines.size(), std::size(want)) << all.out;
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_NE(lines[i].find(want[i]), std::string::npos) << lines[i];
        // 2027-01-03T05:36:29Z qvnode[PID]: ...
        EXPECT_EQ(lines[i].size() > 21 ? lines[i].substr(10, 1) + lines[i].substr(19, 2) : "",
                  "TZ ")
            << lines[i];
    }
    EXPECT_EQ(Run({"node", "log", "-n", "1"}).out, lines.back() + "\n");
    EXPECT_EQ(Run({"node", "log", "-n", "0"}).out, "");
    nlohmann::json j = Run({"node", "log", "-n", "2", "--json"}).Json();
    EXPECT_EQ(j["log"], home_ + "/node.log");
    EXPECT_EQ(j["lines"], nlohmann::json({lines[2], lines[3]}));
    EXPECT_EQ(Run({"node", "log", "--follow", "--json"}).exitCode, 2);

    // --follow: the last line, then what is added, until Ctrl-C (status 0).
    const std::string zephctl = BinDir() + "/zephctl";
    CliOptions o;
    o.env = env_;
    CliResult follow = RunProgram("/bin/bash",
                                  {"--norc", "--noprofile", "-c",
                                   "'" + zephctl + "' node log -f -n 1 > '" + root_ +
                                       "/follow' & pid=$!; "
                                       "for i in $(seq 300); do grep -q LOGLU3 '" +
                                       root_ + "/follow' && break; sleep 0.1; done; '" + zephctl +
                                       "' define-local-lu -n LOGLU4 >/dev/null; "
                                       "for i in $(seq 300); do grep -q LOGLU4 '" +
                                       root_ +
                                       "/follow' && break; sleep 0.1; done; "
                                       "kill -INT $pid; wait $pid; echo rc=$?; cat '" +
                                       root_ + "/follow'"},
                                  o);
    EXPECT_NE(follow.out.find("rc=0\n" + lines.back() + "\n"), std::string::npos) << follow.out;
    EXPECT_NE(follow.out.find("defined local LU LOGLU4"), std::string::npos) << follow.out;
}

// A batch of deletions (apply --prune, in apply's one transaction) is one
// log line in plain words: how many LUs of which kind, then their names.
TEST_F(NodeHomeTest, NodeLogSaysABatchInPlainWords) {
    const std::string keep = Write("keep.yml", "local_lus:\n  - lu_name: LUKEEP\n");
    struct Case {
        std::vector<std::string> locals, partners;
        const char *line;
    };
    const Case cases[] = {
        {{},
         {"NETA.PB1"},
         "committed one transaction of 2 steps: deleted 1 partner LU: NETA.PB1; defined 1 "
         "local LU: LUKEEP"},
        {{"LUB1", "LUB2"},
         {},
         "committed one transaction of 2 steps: deleted 2 local LUs: LUB1 LUB2"},
        {{"LUB1", "LUB2"},
         {"NETA.PB1"},
         "committed one transaction of 3 steps: deleted 3 LUs: local LUs LUB1 LUB2, partner LU "
         "NETA.PB1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        for (const std::string &n : c.locals)
            ASSERT_EQ(Run({"define-local-lu", "-n", n}).exitCode, 0);
        for (const std::string &n : c.partners)
            ASSERT_EQ(Run({"define-partner-lu", "-n", n, "--partner-ip", "192.0.2.5"}).exitCode, 0);
        ASSERT_EQ(Run({"apply", keep, "--prune"}).exitCode, 0);
        const std::string last = Run({"node", "log", "-n", "1"}).out;
        EXPECT_NE(last.find(std::string(c.line) + "\n"), std::string::npos) << last;
    }
}
