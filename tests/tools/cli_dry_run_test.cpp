// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The dry runs: start --dry-run in the start branch (the ZEPH.RSP it would
// write, as a diff; nothing created), and the LU definitions' dry runs and
// "changed" across first and repeated definitions.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/tools/cli_run.h"

namespace {

// Every file below dir with its size and change time: what a dry run must
// leave as it is.
std::string Picture(const std::string &dir) {
    std::string s;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        s += e.path().string() + " " + std::to_string(st.st_size) + " " +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
    return s;
}

} // namespace

class CliDryRun : public NodeHomeTest {};

TEST_F(CliDryRun, StartShowsTheResponseFileItWouldWriteAndTouchesNothing) {
    const std::string before = Picture(home_);
    CliResult r =
        Run({"start", "-n", "NETA.CP", "-a", "CPA", "--conwait-secs", "45", "--dry-run", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["dry_run"], true);
    EXPECT_EQ(j["branch"], "start");
    EXPECT_EQ(j["changed"], true);
    EXPECT_EQ(j["changes"].size(), 0u);
    const std::string configDir = home_ + "/config";
    EXPECT_EQ(j["rsp_path"], configDir + "/ZEPH.RSP");
    EXPECT_EQ(j["rsp_before"], "");
    EXPECT_EQ(j["diff_base"], configDir + "/DEFAULT.RSP");
    std::string diff = j["diff"];
    EXPECT_EQ(diff.rfind("--- " + configDir + "/DEFAULT.RSP\n+++ ", 0), 0u) << diff;
    EXPECT_NE(diff.find("\n+QVUSERCFG = ZEPH\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("\n+      CONNWAIT_SECS=45\n"), std::string::npos) << diff;
    EXPECT_NE(j["rsp_after"].get<std::string>().find("CP_ALIAS = CPA\n"), std::string::npos);
    EXPECT_EQ(j["block"]["conwait_secs"], 45);
    EXPECT_EQ(j["block"]["connection_retry_secs"], 300); // the library's default
    EXPECT_EQ(Picture(home_), before) << "the dry run changed the node home";

    // With a ZEPH.RSP there, the diff is against it: none when it holds
    // what the verb would write.
    {
        std::ofstream f(configDir + "/ZEPH.RSP", std::ios::binary);
        std::string text = j["rsp_after"];
        for (char c : text)
            f << (c == '\n' ? std::string("\r\n") : std::string(1, c));
    }
    CliResult again =
        Run({"start", "-n", "NETA.CP", "-a", "CPA", "--conwait-secs", "45", "--dry-run", "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    nlohmann::json a = again.Json();
    EXPECT_EQ(a["diff_base"], configDir + "/ZEPH.RSP");
    EXPECT_EQ(a["rsp_before"], j["rsp_after"]);
    EXPECT_EQ(a["diff"], "");

    // Text: the branch and the diff.
    CliResult text = Run({"start", "-n", "NETA.CP", "--dry-run"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("branch start"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("-      CP_ALIAS = CPA\n+      CP_ALIAS = CP\n"), std::string::npos)
        << text.out;
}

TEST_F(CliDryRun, StartFailuresAreReportedWithTheVerbsCodes) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char *says;
    } cases[] = {
        {{"start", "-n", "1NETA.CP", "--dry-run", "--json"}, {}, 3, "SRC_BAD_FQCP_NAME"},
        {{"start", "-n", "NETA.CP", "--dry-run", "--json"}, {"DPATH=/nonexistent"}, 1, "DPATH"},
    };
    for (const Case &c : cases) {
        CliResult r = Run(c.args, {c.env});
        EXPECT_EQ(r.exitCode, c.status) << r.out << r.err;
        std::string message = r.Json()["error"]["message"];
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // The dry run's own failure is its own, not what the verb would report;
    // one the verb would meet carries the library's cause (file and line).
    CliResult scratch =
        Run({"start", "-n", "NETA.CP", "--dry-run", "--json"}, {{"TMPDIR=/nonexistent"}});
    EXPECT_EQ(scratch.exitCode, 1) << scratch.out;
    nlohmann::json own = scratch.Json()["error"];
    EXPECT_EQ(own["message"].get<std::string>().find("START_ZEPH would report"), std::string::npos)
        << own;
    EXPECT_NE(own["message"].get<std::string>().find("dry run's own"), std::string::npos) << own;
    EXPECT_EQ(own["cause"]["file"], "/nonexistent");
    EXPECT_EQ(own["cause"]["errno"], ENOENT);
    DropFinalLineEnd(home_ + "/config/DEFAULT.RSP");
    nlohmann::json unended = Run({"start", "-n", "NETA.CP", "--dry-run", "--json"}).Json();
    EXPECT_NE(unended["error"]["message"].get<std::string>().find("START_ZEPH would report"),
              std::string::npos)
        << unended;
    EXPECT_EQ(unended["error"]["cause"]["event"], "failure") << unended;
    EXPECT_EQ(unended["error"]["cause"]["file"], home_ + "/config/DEFAULT.RSP");
    EXPECT_TRUE(unended["error"]["cause"]["line"].is_number()) << unended;

    // A default configuration whose file is gone: named, with the reason.
    std::filesystem::remove(home_ + "/config/DEFAULT.RSP");
    CliResult gone = Run({"start", "-n", "NETA.CP", "--dry-run"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.err.find(home_ + "/config/DEFAULT.RSP: No such file or directory"),
              std::string::npos)
        << gone.err;
}

// A dry run fails where the real run would, for the same reason: a node
// home this process may not write (the hold, the configuration directory,
// the LU store), and a ZEPH.RSP the node's setup tool would refuse (the
// node's own check of the file). Each real run fails before it starts
// anything.
TEST_F(CliDryRun, FailsWhereTheRealRunFails) {
    if (!OwnHostAvailable()) GTEST_SKIP() << "needs root and unshare (a read-only bind mount)";
    const std::string rsp = home_ + "/config/DEFAULT.RSP";
    std::string original;
    {
        std::ifstream f(rsp, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(f), {});
    }
    auto rewrite = [&](const std::string &from, const std::string &to) {
        std::string text = original;
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(rsp, std::ios::binary | std::ios::trunc) << text;
    };
    const std::string state = Write("state.yml", "local_lus:\n  - lu_name: DRYLU1\n");
    struct Case {
        const char *what;
        std::function<void()> arrange;
        bool readOnly; // the node home a read-only mount
        std::vector<std::string> args;
        const char *says; // in the dry run's message
    } cases[] = {
        {"no LOCAL_CP section",
         [&] { rewrite("LOCAL_CP = (", "OTHER_CP = ("); },
         false,
         {"start", "-n", "NETA.CP"},
         "result 28"},
        {"LOCAL_CP closed by a ')' before its NAME",
         [&] { rewrite("LOCAL_CP = (\r\n", "LOCAL_CP = (\r\n)\r\nX = (\r\n"); },
         false,
         {"start", "-n", "NETA.CP"},
         "LOCAL_CP section has no NAME"},
        {"start on a read-only home", [] {}, true, {"start", "-n", "NETA.CP"}, "cannot be written"},
        {"apply on a read-only home", [] {}, true, {"apply", state}, "cannot be held"},
        {"lu delete on a read-only home", [] {}, true, {"lu", "delete", "DRYLU1"}, "cannot hold"},
        {"define-local-lu on a read-only home",
         [] {},
         true,
         {"define-local-lu", "--lu-name", "DRYLU1"},
         "cannot be written"},
        // The verb writes even when the definition is the node's already.
        {"define-partner-lu defined so already, on a read-only home",
         [&] {
             ASSERT_EQ(Run({"define-partner-lu", "-n", "NETA.DRYP1"}).exitCode, 0);
         },
         true,
         {"define-partner-lu", "-n", "NETA.DRYP1"},
         "cannot be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(rsp, std::ios::binary | std::ios::trunc) << original;
        c.arrange();
        auto run = [&](bool dry) {
            std::vector<std::string> args = c.args;
            if (dry) args.push_back("--dry-run");
            args.push_back("--json");
            if (!c.readOnly) return Run(args);
            std::vector<std::string> wrapped = {
                "--mount",
                "--propagation",
                "private",
                "sh",
                "-c",
                "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && "
                "exec \"$@\"",
                "sh",
                home_,
                BinDir() + "/zephctl"};
            wrapped.insert(wrapped.end(), args.begin(), args.end());
            CliOptions o;
            o.env = env_;
            return RunProgram(UNSHARE_PATH, wrapped, o);
        };
        CliResult dry = run(true), real = run(false);
        EXPECT_NE(real.exitCode, 0) << real.out << real.err;
        EXPECT_EQ(dry.exitCode, real.exitCode) << "dry run:\n"
                                               << dry.out << dry.err << "\nreal run:\n"
                                               << real.out << real.err;
        EXPECT_NE(dry.out.find(c.says), std::string::npos) << dry.out;
        EXPECT_EQ(Run({"node", "status"}).exitCode, 3) << "the node was started";
    }
}

// An older home's definitions (the state files of a node before its LU
// store) are read by a dry run as they are, carried over by the first run
// that changes the node: a dry run migrates nothing.
TEST_F(CliDryRun, ApplyOnAnOlderHomeCarriesNothingOver) {
    std::ofstream(home_ + "/state/local_lus", std::ios::binary)
        << "alias=OLD1 dns=0 external=0 link=2020202020202020 model=20202020202020 name=OLD1 "
           "nau=0\n";
    std::ofstream(home_ + "/state/partner_lus", std::ios::binary)
        << "alias=OLDP alts=0 name=NETA.OLDP routing=1\n";
    const std::string state =
        Write("older.yml", "local_lus:\n  - lu_name: OLD1\n    lu_alias: OLD1\n"
                           "  - lu_name: NEW1\npartner_lus:\n  - fqplu_name: NETA.OLDP\n"
                           "    plu_alias: OLDP\n");
    const std::string before = Picture(home_);
    CliResult dry = Run({"apply", state, "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.out << dry.err;
    EXPECT_EQ(Picture(home_), before) << dry.out;
    nlohmann::json j = dry.Json();
    ASSERT_EQ(j["local_lus"].size(), 2u) << j;
    EXPECT_EQ(j["local_lus"][0]["action"], "unchanged") << j["local_lus"];
    EXPECT_EQ(j["local_lus"][1]["action"], "create") << j["local_lus"];
    EXPECT_EQ(j["partner_lus"][0]["action"], "unchanged") << j["partner_lus"];
    EXPECT_NE(Run({"lu", "list"}).out.find("OLD1"), std::string::npos);
    EXPECT_EQ(Picture(home_), before) << "lu list carried the definitions over";

    // The real run carries them over, and finds them as the dry run did.
    CliResult real = Run({"apply", state, "--json"});
    ASSERT_EQ(real.exitCode, 0) << real.out << real.err;
    EXPECT_FALSE(std::filesystem::exists(home_ + "/state/local_lus"));
    EXPECT_EQ(real.Json()["local_lus"][0]["action"], "unchanged");
}

// A default configuration larger than a look holds in memory is read a
// line at a time: the same diff, the same texts in the JSON report.
TEST_F(CliDryRun, StartOfALargeConfigurationShowsTheSameLook) {
    const std::string rsp = home_ + "/config/DEFAULT.RSP";
    {
        std::ofstream f(rsp, std::ios::binary | std::ios::app);
        for (int i = 0; f && i < 40000; i++)
            f << "USER_" << i << " = (\r\n      KEY = value " << i << "\r\n)\r\n";
    }
    ASSERT_GT(std::filesystem::file_size(rsp), 1u << 20);
    const std::string before = Picture(home_);
    CliResult text = Run({"start", "-n", "NETA.BIG", "--dry-run"});
    ASSERT_EQ(text.exitCode, 0) << text.out << text.err;
    EXPECT_NE(text.out.find("-      NAME = ZEPHNET.STANDIN\n-      CP_ALIAS = STANDIN\n"
                            "+      NAME = NETA.BIG         \n+      CP_ALIAS = BIG\n"),
              std::string::npos)
        << text.out.substr(0, 2000);
    CliResult json = Run({"start", "-n", "NETA.BIG", "--dry-run", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    nlohmann::json j = json.Json();
    const std::string after = j["rsp_after"];
    EXPECT_GT(after.size(), 1u << 20);
    EXPECT_NE(after.find("USER_39999 = (\n      KEY = value 39999\n)\n"), std::string::npos);
    EXPECT_NE(text.out.find(j["diff"].get<std::string>()), std::string::npos);
    EXPECT_EQ(Picture(home_), before);
}

TEST_F(CliDryRun, LuDefinitionsTellWhetherTheyChangeTheNode) {
    struct Step {
        std::vector<std::string> args;
        bool dryRun;
        bool changed;
    };
    const std::vector<std::string> local = {"define-local-lu", "-n", "LU1", "--json"};
    const std::vector<std::string> partner = {
        "define-partner-lu", "-n",          "NETA.PL**", "-m", "/16",
        "--partner-ip",      "10.1.200.37", "--json"};
    auto with = [](std::vector<std::string> v, std::vector<std::string> more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const Step steps[] = {
        {with(local, {"--dry-run"}), true, true},
        {local, false, true},
        {local, false, false},
        {with(local, {"--dry-run"}), true, false},
        {with(local, {"--dry-run", "--nau-address", "3"}), true, true},
        {with(partner, {"--dry-run"}), true, true},
        {partner, false, true},
        {with(partner, {"--dry-run"}), true, false},
        {partner, false, false},
        {with(partner, {"--alt-alias", "ALT1"}), false, true},
    };
    for (const Step &s : steps) {
        std::string line;
        for (const std::string &a : s.args)
            line += " " + a;
        CliResult r = Run(s.args);
        ASSERT_EQ(r.exitCode, 0) << line << "\n" << r.out << r.err;
        nlohmann::json j = r.Json();
        EXPECT_EQ(j["dry_run"], s.dryRun) << line;
        EXPECT_EQ(j["changed"], s.changed) << line;
    }
    // The dry run completes the name as the verb does.
    CliResult p = Run(with(partner, {"--dry-run"}));
    EXPECT_EQ(p.Json()["block"]["fqplu_name"], "NETA.PL15");
    EXPECT_EQ(p.Json()["block"]["plu_alias"], "PL15");
    // Only the real definitions reached the node.
    nlohmann::json status = Run({"node", "status", "--json"}).Json();
    EXPECT_EQ(status["local_lus"].size(), 1u);
    EXPECT_EQ(status["local_lus"][0]["nau_address"], 0);
    EXPECT_EQ(status["partner_lus"].size(), 1u);
}

// A definition the node's rules refuse: the dry run asks the node (a trial
// that changes nothing) and ends as the real run does.
TEST_F(CliDryRun, LuDefinitionsTheNodeRefusesFailAsTheRealRunDoes) {
    ASSERT_EQ(Run({"define-local-lu", "-n", "LU1", "-a", "AL1"}).exitCode, 0);
    ASSERT_EQ(Run({"define-partner-lu", "-n", "NETA.P1", "--partner-ip", "192.0.2.1", "-a", "Q1",
                   "--alt-alias", "R1"})
                  .exitCode,
              0);
    struct Case {
        const char *what;
        std::vector<std::string> args;
    } cases[] = {
        {"an alias of another local LU", {"define-local-lu", "-n", "LU3", "-a", "AL1"}},
        {"a name defined with another alias", {"define-local-lu", "-n", "LU1", "-a", "ZZ"}},
        {"an alternate alias that is another partner's alias",
         {"define-partner-lu", "-n", "NETA.P9", "--partner-ip", "192.0.2.1", "--alt-alias", "Q1"}},
        {"an alias that is another partner's alternate alias",
         {"define-partner-lu", "-n", "NETA.P8", "--partner-ip", "192.0.2.1", "-a", "R1"}},
    };
    const std::string before = Run({"node", "status", "--json"}).out;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> dry = c.args;
        dry.insert(dry.end(), {"--dry-run", "--json"});
        CliResult d = Run(dry);
        CliResult r = Run(c.args);
        EXPECT_EQ(d.exitCode, 1) << d.out << d.err;
        EXPECT_EQ(d.exitCode, r.exitCode) << r.out << r.err;
        nlohmann::json j = d.Json();
        EXPECT_EQ(j["changed"], false);
        EXPECT_TRUE(j["node_refuses"].is_string()) << d.out;
    }
    EXPECT_EQ(Run({"node", "status", "--json"}).out, before);
}
