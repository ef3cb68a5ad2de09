// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH through zephctl and the real stand-in node: it brings the node
// up (15 s and more of fixed waits, so this is the one such test: it also
// restarts once), a second START_ZEPH takes the comparison branch, the dry
// runs and --restart see the running configuration (a restart that cannot
// look first leaves the node alone), and stop stops the node, failing
// truthfully while it cannot. The branches are the verb's own events'. Progress appears on stderr
// only when stderr is a terminal.
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "tests/tools/cli_run.h"

namespace {

// The local host's address as the library looks it up: the first IPv4
// answer for its name that is not a loopback address.
std::string LocalAddress() {
    char name[256] = {0};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0) return "";
    std::string found;
    for (addrinfo *ai = list; ai && found.empty(); ai = ai->ai_next) {
        const in_addr a = ((const sockaddr_in *)ai->ai_addr)->sin_addr;
        char buf[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, buf, sizeof buf);
        if (((const unsigned char *)&a)[0] != 127) found = buf;
    }
    freeaddrinfo(list);
    return found;
}

} // namespace

TEST_F(NodeHomeTest, StartsComparesRestartsAndStops) {
    // The names are filled from the address of a host of the test's own
    // where that can be had; otherwise from this host's real address.
    CliOptions host;
    std::string local;
    if (OwnHostAvailable()) {
        host.hostName = "zeph-cli-host";
        host.hostAddress = local = "192.0.2.77";
    } else {
        local = LocalAddress();
        if (local.empty())
            GTEST_SKIP() << "no host of the test's own, and this host's name has no address "
                            "but loopback";
    }
    CliResult plan = RunZephctl(
        {"names", "NETA.CP***", "-m", "255.255.255.0", "-s", local + "/32", "--list", "--json"});
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    const std::string expected = plan.Json()["names"][0]["name"];

    CliOptions terminal = host;
    terminal.stderrTerminal = true;
    terminal.timeoutSeconds = 400;
    CliResult start = Run({"start", "-n", "NETA.CP***", "-m", "255.255.255.0", "--json"}, terminal);
    ASSERT_EQ(start.exitCode, 0) << start.out << start.err;
    nlohmann::json j = start.Json();
    EXPECT_EQ(j["primary_rc_name"], "PRC_OK");
    EXPECT_EQ(j["secondary_rc"], 0);
    EXPECT_EQ(j["block"]["fqcp_name"], expected);
    EXPECT_EQ(j["block"]["cp_alias"], expected.substr(5));
    EXPECT_EQ(j["block"]["connection_retry_secs"], 300);
    EXPECT_GE(j["elapsed_seconds"].get<double>(), 15.0);
    EXPECT_EQ(j["changed"], true);
    EXPECT_EQ(j["branch"], "start");
    EXPECT_NE(start.err.find("elapsed"), std::string::npos) << start.err;

    nlohmann::json status = Run({"node", "status", "--json"}).Json();
    EXPECT_EQ(status["state"], "active");
    EXPECT_EQ(status["active_config"], "ZEPH");

    // The node runs: the request's other connection wait is replaced by the
    // running one, and the start fails, naming the field requested against
    // running. stderr is no terminal here, so no progress.
    CliResult compare =
        Run({"start", "-n", "NETA.CP***", "-m", "255.255.255.0", "--conwait-secs", "45", "--json"},
            host);
    ASSERT_EQ(compare.exitCode, 1) << compare.out << compare.err;
    EXPECT_EQ(compare.err, "");
    nlohmann::json c = compare.Json();
    EXPECT_EQ(c["secondary_rc_name"], "SRC_VALUES_REPLACED");
    bool conwaitReplaced = false;
    for (const nlohmann::json &ch : c["changes"])
        if (ch["field"] == "conwait_secs") {
            conwaitReplaced = true;
            EXPECT_EQ(ch["before"], 45);
            EXPECT_EQ(ch["after"], 30);
        }
    EXPECT_TRUE(conwaitReplaced) << compare.out;
    EXPECT_EQ(c["changed"], false);
    EXPECT_EQ(c["branch"], "compare");
    EXPECT_EQ(
        c["differences"],
        (nlohmann::json::array({{{"field", "conwait_secs"}, {"node", 30}, {"requested", 45}}})));
    EXPECT_NE(c["message"].get<std::string>().find("conwait_secs (requested 45, node 30)"),
              std::string::npos)
        << c["message"];
    // Another mask fills the wildcards to another name: the name requested
    // (as completed) is reported against the running one, not the template.
    CliResult wide = Run({"start", "-n", "NETA.CP***", "-m", "/16", "--json"}, host);
    EXPECT_EQ(wide.exitCode, 1) << wide.out << wide.err;
    const std::string wideName =
        RunZephctl({"names", "NETA.CP***", "-m", "/16", "-s", local + "/32", "--list", "--json"})
            .Json()["names"][0]["name"];
    if (wideName != expected) {
        EXPECT_EQ(
            wide.Json()["differences"][0],
            (nlohmann::json{{"field", "fqcp_name"}, {"node", expected}, {"requested", wideName}}))
            << wide.out;
    }
    // The same request as running: unchanged, exit status 0.
    CliResult equal = Run({"start", "-n", "NETA.CP***", "-m", "255.255.255.0", "--json"}, host);
    EXPECT_EQ(equal.exitCode, 0) << equal.out << equal.err;
    EXPECT_EQ(equal.Json()["differences"], nlohmann::json::array());

    // The dry runs against the running configuration: the differing field,
    // and with --restart the file a restart would write.
    const std::vector<std::string> request = {"start",          "-n", "NETA.CP***", "-m", "/24",
                                              "--conwait-secs", "45", "--json"};
    auto with = [&request](std::vector<std::string> more) {
        std::vector<std::string> v = request;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    CliResult dryRun = Run(with({"--dry-run"}), host);
    EXPECT_EQ(dryRun.exitCode, 1) << "the start it shows would fail";
    nlohmann::json dry = dryRun.Json();
    EXPECT_EQ(dry["branch"], "compare");
    EXPECT_EQ(dry["changed"], false);
    ASSERT_EQ(dry["changes"].size(), 1u) << dry.dump();
    EXPECT_EQ(dry["changes"][0],
              (nlohmann::json{{"field", "conwait_secs"}, {"node", 30}, {"requested", 45}}));
    EXPECT_EQ(dry["diff"], "");
    nlohmann::json dryRestart = Run(with({"--dry-run", "--restart"}), host).Json();
    EXPECT_EQ(dryRestart["branch"], "restart");
    EXPECT_EQ(dryRestart["changed"], true);
    EXPECT_NE(dryRestart["diff"].get<std::string>().find("+      CONNWAIT_SECS=45"),
              std::string::npos)
        << dryRestart["diff"];

    // --restart whose look cannot be made (no scratch directory for the
    // rewrite) fails with that cause and leaves the running node alone.
    CliOptions noTmp = host;
    noTmp.env.push_back("TMPDIR=/nonexistent");
    CliResult cannotLook = Run(with({"--restart"}), noTmp);
    EXPECT_EQ(cannotLook.exitCode, 1) << cannotLook.out << cannotLook.err;
    nlohmann::json cl = cannotLook.Json()["error"];
    EXPECT_EQ(cl["cause"]["file"], "/nonexistent") << cl;
    EXPECT_NE(cl["message"].get<std::string>().find("left as it is"), std::string::npos) << cl;
    nlohmann::json kept = Run({"node", "status", "--json"}).Json();
    EXPECT_EQ(kept["state"], "active");
    EXPECT_EQ(kept["pid"], status["pid"]);

    // --restart: the running configuration differs, so the node is stopped
    // and started with the request; run again, it equals and nothing happens.
    CliResult restart = Run(with({"--restart"}), terminal);
    ASSERT_EQ(restart.exitCode, 0) << restart.out << restart.err;
    nlohmann::json rs = restart.Json();
    // Both verbs' events, the stop's first; the start's branch is "start".
    std::vector<std::string> verbs;
    for (const nlohmann::json &e : rs["events"])
        if (e["event"] == "verb_start") verbs.push_back(e["verb"]);
    EXPECT_EQ(verbs, (std::vector<std::string>{"STOP_ZEPH", "START_ZEPH"})) << rs["events"];
    EXPECT_EQ(rs["branch"], "restart");
    EXPECT_EQ(rs["restarted"], true);
    EXPECT_EQ(rs["changed"], true);
    nlohmann::json same = Run(with({"--restart"}), host).Json();
    EXPECT_EQ(same["branch"], "compare");
    EXPECT_EQ(same["changed"], false);
    EXPECT_EQ(same["secondary_rc"], 0);

    // With no node home along DPATH the node's state cannot be read: the
    // stop's outcome is not known (exit status 4, null), never "stopped".
    CliResult blind = Run({"stop", "--json"}, {{"DPATH"}});
    EXPECT_EQ(blind.exitCode, 4) << blind.out << blind.err;
    nlohmann::json bj = blind.Json();
    EXPECT_TRUE(bj["active_before"].is_null()) << bj;
    EXPECT_TRUE(bj["active_after"].is_null()) << bj;
    EXPECT_TRUE(bj["changed"].is_null()) << bj;
    EXPECT_NE(bj["message"].get<std::string>().find("not known"), std::string::npos) << bj;
    CliResult blindText = Run({"stop"}, {{"DPATH"}});
    EXPECT_EQ(blindText.exitCode, 4);
    EXPECT_EQ(blindText.out.find("it is stopped"), std::string::npos) << blindText.out;
    EXPECT_EQ(Run({"node", "status", "--json"}).Json()["state"], "active");

    // Without QVSTOP along PATH the verb still says 0/0, zephctl does not.
    CliResult cannot = Run({"stop", "--json"}, {{"PATH=/usr/bin:/bin"}});
    EXPECT_EQ(cannot.exitCode, 1) << cannot.out;
    nlohmann::json cs = cannot.Json();
    EXPECT_EQ(cs["primary_rc"], 0);
    EXPECT_EQ(cs["active_before"], true);
    EXPECT_EQ(cs["active_after"], true);
    EXPECT_EQ(cs["changed"], false);
    // The cause is the library's account of the stop command.
    EXPECT_NE(cs["message"].get<std::string>().find(
                  "after QVSTOP ABNORMAL: it could not be started: No such file"),
              std::string::npos)
        << cs["message"];
    bool ranStop = false;
    for (const auto &e : cs["events"])
        ranStop |= e.value("event", "") == "program" && e.value("program", "") == "QVSTOP";
    EXPECT_TRUE(ranStop) << cs["events"];

    CliResult stop = Run({"stop"});
    EXPECT_EQ(stop.exitCode, 0) << stop.out;
    EXPECT_NE(stop.out.find("STOP_ZEPH: PRC_OK"), std::string::npos) << stop.out;
    EXPECT_EQ(Run({"node", "status", "--json"}).Json()["state"], "stopped");
    nlohmann::json again = Run({"stop", "--json"}).Json();
    EXPECT_EQ(again["active_before"], false);
    EXPECT_EQ(again["changed"], false);
}
