// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The dry runs: start --dry-run in the start branch (the ZEPH.RSP it would
// write, as a diff; nothing created), and the LU definitions' dry runs and
// "changed" across first and repeated definitions.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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
