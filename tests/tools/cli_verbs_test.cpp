// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU verbs and the failures of START_ZEPH that need no running node,
// through zephctl against the stand-in node: exit status per outcome, and
// the --json report parsed back.
#include <fstream>
#include <functional>

#include "tests/tools/cli_run.h"

namespace {

// The change that the report lists for a field, or null.
const nlohmann::json *Change(const nlohmann::json &report, const std::string &field) {
    for (const nlohmann::json &c : report["changes"])
        if (c["field"] == field) return &c;
    return nullptr;
}

} // namespace

class CliVerbs : public NodeHomeTest {};

// Wildcards of the local host are filled from its first address that is
// not loopback. A host whose name has only 127.0.1.1 (a stock Debian host)
// gets a failure that names the host name and says what to map.
TEST_F(CliVerbs, LocalWildcardsNeedAnAddressOtherThanLoopback) {
    if (!OwnHostAvailable()) GTEST_SKIP() << "needs root and unshare for a host of its own";
    CliOptions loop;
    loop.hostName = "zeph-loop-host";
    loop.hostAddress = "127.0.1.1";
    struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"define-local-lu", "-n", "LU***", "-m", "255.255.255.0"}},
        {{"start", "-n", "NETA.CP***", "-m", "255.255.255.0"}},
    };
    for (const auto &c : cases) {
        CliResult r = Run(c.args, loop);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("PRC_ZEPH_FAILURE"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("SRC_NO_IP_ADDRESS"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"zeph-loop-host\""), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("/etc/hosts or DNS"), std::string::npos) << r.out;
    }
    CliResult j = Run({"define-local-lu", "-n", "LU***", "-m", "255.255.255.0", "--json"}, loop);
    EXPECT_NE(j.Json()["meaning"].get<std::string>().find("zeph-loop-host"), std::string::npos);

    // The same host with an address of its own fills the name from it.
    CliOptions real = loop;
    real.hostAddress = "192.0.2.77";
    CliResult ok = Run({"define-local-lu", "-n", "LU***", "-m", "255.255.255.0", "--json"}, real);
    ASSERT_EQ(ok.exitCode, 0) << ok.out << ok.err;
    EXPECT_EQ(ok.Json()["block"]["lu_name"], "LU02D");
}

TEST_F(CliVerbs, DefinesALocalLuAndReportsTheDefaultedAlias) {
    CliResult r = Run({"define-local-lu", "-n", "LU1", "--nau-address", "7", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["verb"], "DEFINE_LOCAL_LU_ZEPH");
    EXPECT_EQ(j["opcode"], 0x2221);
    EXPECT_EQ(j["primary_rc"], 0);
    EXPECT_EQ(j["primary_rc_name"], "PRC_OK");
    EXPECT_EQ(j["exit_code"], 0);
    EXPECT_EQ(j["block"]["lu_name"], "LU1");
    EXPECT_EQ(j["block"]["nau_address"], 7);
    const nlohmann::json *alias = Change(j, "lu_alias");
    ASSERT_NE(alias, nullptr) << r.out;
    EXPECT_EQ((*alias)["before"], "");
    EXPECT_EQ((*alias)["after"], "LU1");
    EXPECT_EQ(Change(j, "lu_name"), nullptr); // no wildcard: the name is not rewritten

    // The text form names the codes and shows the change.
    CliResult text = Run({"define-local-lu", "-n", "LU2", "-a", "ALIAS2"});
    EXPECT_EQ(text.exitCode, 0) << text.out;
    EXPECT_NE(text.out.find("DEFINE_LOCAL_LU_ZEPH: PRC_OK (0x0000)"), std::string::npos)
        << text.out;

    CliResult status = Run({"lu", "list", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    nlohmann::json lus = status.Json()["local_lus"];
    ASSERT_EQ(lus.size(), 2u) << status.out;
    EXPECT_EQ(lus[0]["lu_name"], "LU1");
    EXPECT_EQ(lus[0]["lu_alias"], "LU1");
    EXPECT_EQ(lus[0]["nau_address"], 7);
    EXPECT_EQ(lus[1]["lu_alias"], "ALIAS2");
}

TEST_F(CliVerbs, DefinesAPartnerLuFromItsAddress) {
    CliResult r = Run({"define-partner-lu", "-n", "NETA.PL**", "-m", "255.255.0.0", "--partner-ip",
                       "10.1.200.37", "--alt-alias", "ALT1", "--alt-alias", "ALT2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["block"]["fqplu_name"], "NETA.PL15");
    EXPECT_EQ(j["block"]["plu_alias"], "PL15");
    EXPECT_EQ(j["block"]["num_of_alt_aliases"], 2);
    EXPECT_EQ(j["block"]["alt_alias[1]"], "ALT2");
    EXPECT_EQ(j["block"]["partner_ip_addr"], "10.1.200.37");
    const nlohmann::json *name = Change(j, "fqplu_name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ((*name)["before"], "NETA.PL**");
    EXPECT_EQ((*name)["after"], "NETA.PL15");
    const nlohmann::json *routing = Change(j, "default_routing_preference");
    ASSERT_NE(routing, nullptr) << r.out;
    EXPECT_EQ((*routing)["after"], 1);

    nlohmann::json partners = Run({"node", "status", "--json"}).Json()["partner_lus"];
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_EQ(partners[0]["fqplu_name"], "NETA.PL15");
    EXPECT_EQ(partners[0]["alt_aliases"], nlohmann::json({"ALT1", "ALT2"}));
}

TEST_F(CliVerbs, FindsTheOverlayBehindTheMostAlternateAliases) {
    // 255 aliases put the overlay 2040 bytes further on; its address fills
    // the wildcards only if the library finds it there.
    std::vector<std::string> args = {"define-partner-lu", "-n",           "NETA.PL**",   "-m",
                                     "255.255.0.0",       "--partner-ip", "10.1.200.37", "--json"};
    for (int i = 0; i < 255; i++) {
        args.push_back("--alt-alias");
        args.push_back("ALT" + std::to_string(i));
    }
    CliResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["block"]["fqplu_name"], "NETA.PL15");
    EXPECT_EQ(j["block"]["num_of_alt_aliases"], 255);
    EXPECT_EQ(j["block"]["alt_alias[254]"], "ALT254");
    nlohmann::json partners = Run({"node", "status", "--json"}).Json()["partner_lus"];
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_EQ(partners[0]["alt_aliases"].size(), 255u);
}

TEST_F(CliVerbs, ExitStatusFollowsTheOutcome) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char *primary, *secondary;
    } cases[] = {
        {{"define-local-lu", "-n", "1LU"}, 3, "PRC_PARAMETER_CHECK", "SRC_BAD_LU_NAME"},
        {{"define-local-lu", "-n", "lu1"}, 3, "PRC_PARAMETER_CHECK", "SRC_BAD_LU_NAME"},
        {{"define-partner-lu", "-n", "NETA"}, 3, "PRC_PARAMETER_CHECK", "SRC_BAD_FQPLU_NAME"},
        {{"start", "-n", "NETA.*CP"}, 3, "PRC_PARAMETER_CHECK", "SRC_BAD_FQCP_NAME"},
        // A wildcard and no partner address at all.
        {{"define-partner-lu", "-n", "NETA.PL*"}, 1, "PRC_ZEPH_FAILURE", "SRC_NO_IP_ADDRESS"},
        {{"stop"}, 0, "PRC_OK", ""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << args[0] << " " << args[1] << "\n" << r.out << r.err;
        nlohmann::json j = r.Json();
        EXPECT_EQ(j["primary_rc_name"], c.primary) << r.out;
        EXPECT_EQ(j["secondary_rc_name"], c.secondary) << r.out;
        EXPECT_EQ(j["exit_code"], c.exitCode);
        EXPECT_EQ(j["codes_from"], "library");
        EXPECT_FALSE(j["meaning"].get<std::string>().empty());
        if (c.exitCode != 0) { // the library's own failures write nothing
            EXPECT_TRUE(j["changes"].empty()) << r.out;
        }
    }
}

TEST_F(CliVerbs, ReportsTheNodesRefusalByItsCode) {
    ASSERT_EQ(Run({"define-local-lu", "-n", "LU1", "-a", "SHARED"}).exitCode, 0);
    // The same definition again is accepted; the alias for another name is not.
    EXPECT_EQ(Run({"define-local-lu", "-n", "LU1", "-a", "SHARED"}).exitCode, 0);
    CliResult r = Run({"define-local-lu", "-n", "LU2", "-a", "SHARED", "--json"});
    EXPECT_NE(r.exitCode, 0) << r.out;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["codes_from"], "node");
    EXPECT_NE(j["primary_rc"], 0);
    EXPECT_EQ(j["exit_code"], r.exitCode);
    EXPECT_EQ(Run({"node", "status", "--json"}).Json()["local_lus"].size(), 1u);
}

TEST(CliVerbsNoHome, StartFailsWithoutANodeHome) {
    // No QV.INI along DPATH: the node's kernel query fails.
    char dir[] = "/tmp/zephctl-empty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    CliOptions o;
    o.env = {std::string("DPATH=") + dir, "PATH=" + BinDir() + ":/usr/bin:/bin"};
    CliResult r = RunZephctl({"start", "-n", "NETA.CP1", "--json"}, o);
    rmdir(dir);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    nlohmann::json j = r.Json();
    EXPECT_EQ(j["primary_rc_name"], "PRC_ZEPH_FAILURE");
    EXPECT_EQ(j["secondary_rc_name"], "SRC_CONFIG_FAILED");
    // The completed fields stay in the block beside the failure.
    EXPECT_EQ(j["block"]["cp_alias"], "CP1");
    EXPECT_EQ(j["block"]["conwait_secs"], 30);
}

// The cause of a failed start is the library's failure event, in the
// report's text and as "cause" beside the verb's events with --json.
TEST_F(CliVerbs, AFailedStartNamesItsCause) {
    const std::string rsp = home_ + "/config/DEFAULT.RSP";
    struct Case {
        const char *what;
        std::function<void()> arrange;
        std::vector<std::string> env;
        std::vector<std::pair<std::string, nlohmann::json>> cause; // keys it must hold
        std::vector<std::string> text;                             // lines the text names
    } cases[] = {
        {"the setup tool is not along PATH",
         [] {},
         {"PATH=/usr/bin:/bin"},
         {{"program", "QVSETUP.EXE"}, {"errno", ENOENT}, {"error", "No such file or directory"}},
         {"cause: the setup tool could not be started", "program: QVSETUP.EXE",
          "error: No such file or directory (errno 2)"}},
        {"the response file's last line has no line end",
         [&rsp] { DropFinalLineEnd(rsp); },
         {},
         {{"file", rsp}},
         {"cause: the last line of the response file has no line end", "file: " + rsp + ", line "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        CliResult r = Run({"start", "-n", "NETA.CP", "--json"}, {c.env});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        nlohmann::json j = r.Json();
        EXPECT_EQ(j["secondary_rc_name"], "SRC_CONFIG_FAILED");
        EXPECT_EQ(j["changed"], false);
        EXPECT_FALSE(j.contains("likely_cause"));
        ASSERT_TRUE(j["cause"].is_object()) << r.out;
        EXPECT_EQ(j["cause"]["event"], "failure");
        for (const auto &[key, value] : c.cause)
            EXPECT_EQ(j["cause"][key], value) << key;
        // The cause is one of the events, which end with the block's codes.
        int failures = 0;
        for (const nlohmann::json &e : j["events"])
            failures += e["event"] == "failure";
        EXPECT_EQ(failures, 1);
        ASSERT_FALSE(j["events"].empty());
        const nlohmann::json &end = j["events"].back();
        EXPECT_EQ(end["event"], "verb_end");
        EXPECT_EQ(end["primary_rc"], j["primary_rc"]);
        EXPECT_EQ(end["secondary_rc"], j["secondary_rc"]);

        CliResult text = Run({"start", "-n", "NETA.CP"}, {c.env});
        for (const std::string &line : c.text)
            EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    }
}

// A caller's own ZEPH_TRACE_EVENT still gets the verb's events, and its
// value is what the library sees afterwards; zephctl's report has them too.
TEST_F(CliVerbs, TheCallersOwnEventTraceStillGetsTheEvents) {
    const std::string file = root_ + "/events.json";
    CliResult r = Run({"define-local-lu", "-n", "LU1", "--json"}, {{"ZEPH_TRACE_EVENT=" + file}});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = r.Json();
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), j["events"].size()) << r.out;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], j["events"][i]);
    EXPECT_EQ(lines.front()["event"], "verb_start");
    EXPECT_EQ(lines.front()["verb"], "DEFINE_LOCAL_LU_ZEPH");
    EXPECT_TRUE(j["cause"].is_null());
}
