// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// What an operator of a fleet reads: the dry run's exit status that tells
// change from no change, the drift check and its record (node status),
// the node's metrics from the records commands leave, and the fleet's
// name agreement read from reports in files.
#include <filesystem>
#include <fstream>

#include "tests/tools/cli_run.h"

namespace {

const char wantedState[] = "local_lus:\n  - lu_name: DLU1\npartner_lus:\n"
                           "  - fqplu_name: NETA.DPL1\n    partner_ip_addr: 192.0.2.7\n";

bool Has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST_F(NodeHomeTest, DryRunExitStatusTellsChangeFromNoChange) {
    const std::string file = Write("node.yml", wantedState);
    const std::string bad = Write("bad.yml", "local_lus: [{lu_name: \"bad name!\"}]\n");
    struct Case {
        const char *name;
        std::vector<std::string> args;
        bool applyFirst;
        int exitCode;
    };
    const Case cases[] = {
        {"would change", {"--dry-run", "--detailed-exitcode"}, false, 5},
        {"would change, without the option", {"--dry-run"}, false, 0},
        {"nothing would change", {"--dry-run", "--detailed-exitcode"}, true, 0},
        {"the option needs a dry run", {"--detailed-exitcode"}, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run({"node", "reset", "--yes"}).exitCode, 0);
        if (c.applyFirst) {
            ASSERT_EQ(Run({"apply", file}).exitCode, 0);
        }
        std::vector<std::string> args = {"apply", file, "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // The report says the status the process exits with.
        const nlohmann::json j = r.Json();
        EXPECT_EQ(j.contains("error") ? j["error"]["exit_status"] : j["exit_code"], c.exitCode);
    }
    // Errors keep their statuses: an invalid file is 2, a part that fails 1.
    EXPECT_EQ(Run({"apply", bad, "--dry-run", "--detailed-exitcode"}).exitCode, 2);
    const std::string refused = Write("refused.yml", "partner_lus:\n  - fqplu_name: NETA.PL**\n");
    EXPECT_EQ(Run({"apply", refused, "--dry-run", "--detailed-exitcode"}).exitCode, 1);
}

TEST_F(NodeHomeTest, DriftIsRecordedWithItsStartUntilTheNodeIsInSync) {
    const std::string file = Write("node.yml", wantedState);
    auto drift = [&] { return Run({"node", "status", "--json"}).Json()["drift"]; };
    const nlohmann::json never = drift();
    EXPECT_EQ(never["state"], "unknown");
    EXPECT_TRUE(never["state_file"].is_null() && never["since"].is_null() &&
                never["checked"].is_null());

    CliResult check = Run({"node", "drift", file});
    EXPECT_EQ(check.exitCode, 5) << check.out << check.err;
    EXPECT_TRUE(Has(check.out, "local LU DLU1 (alias DLU1): would be created")) << check.out;
    const nlohmann::json first = drift();
    EXPECT_EQ(first["state"], "drifted");
    EXPECT_EQ(first["changes"], 2);
    EXPECT_EQ(first["state_file"], std::filesystem::canonical(file).string());
    ASSERT_TRUE(first["since"].is_string());
    EXPECT_EQ(first["since"].get<std::string>().size(), 20u); // 2027-01-04T08:00:00Z
    EXPECT_EQ(first["since"].get<std::string>().back(), 'Z');

    // Half of it mended by hand: still drifted, since the first check; the
    // JSON report ends with the record as it now stands.
    ASSERT_EQ(Run({"define-local-lu", "-n", "DLU1"}).exitCode, 0);
    CliResult again = Run({"node", "drift", file, "--json"});
    ASSERT_EQ(again.exitCode, 5);
    const nlohmann::json second = drift();
    EXPECT_EQ(again.Json()["drift"], second);
    EXPECT_EQ(again.Json()["exit_code"], 5);
    EXPECT_EQ(second["since"], first["since"]);
    EXPECT_EQ(second["changes"], 1);
    // The check lists what differs, not what is as the file says.
    EXPECT_FALSE(Has(Run({"node", "drift", file}).out, "DLU1"));

    // A check that cannot tell (the file refused): unknown, its start kept.
    const std::string bad = Write("bad.yml", "local_lus: [{lu_name: \"bad name!\"}]\n");
    std::filesystem::copy_file(bad, file, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Run({"node", "drift", file}).exitCode, 2);
    EXPECT_EQ(drift()["state"], "unknown");
    EXPECT_EQ(drift()["since"], first["since"]);

    // An apply that succeeds makes it in sync, and the drift is over.
    Write("node.yml", wantedState);
    ASSERT_EQ(Run({"apply", file}).exitCode, 0);
    const nlohmann::json synced = drift();
    EXPECT_EQ(synced["state"], "in_sync");
    EXPECT_TRUE(synced["since"].is_null());
    EXPECT_EQ(synced["changes"], 0);
    EXPECT_EQ(Run({"node", "drift", file}).exitCode, 0);
    CliResult text = Run({"node", "status"});
    EXPECT_TRUE(
        Has(text.out, "drift            in sync with " + synced["state_file"].get<std::string>()))
        << text.out;

    // A reset node is no longer what the last check saw.
    ASSERT_EQ(Run({"node", "reset", "--yes"}).exitCode, 0);
    EXPECT_EQ(drift(), never);
}

TEST_F(NodeHomeTest, MetricsShowTheLastApplyAndEachVerbsLastResult) {
    CliResult none = Run({"node", "metrics"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_TRUE(Has(none.out, "zeph_apply_last_time_seconds 0\n")) << none.out;
    EXPECT_TRUE(Has(none.out, "zeph_drift_state{state=\"unknown\"} 1\n")) << none.out;

    // A partner whose wildcards have no address to be filled from: the
    // apply failed, and that verb too.
    const std::string file = Write("node.yml", "local_lus:\n  - lu_name: MLU1\npartner_lus:\n"
                                               "  - fqplu_name: NETA.PL**\n");
    ASSERT_EQ(Run({"apply", file}).exitCode, 1);
    CliResult m = Run({"node", "metrics"});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    for (const char *line : {
             "zeph_apply_last_success 0\n",
             "zeph_node_lus{kind=\"local\"} 1\n",
             "zeph_node_lus{kind=\"partner\"} 0\n",
             "zeph_verb_last_success{verb=\"DEFINE_LOCAL_LU_ZEPH\"} 1\n",
             "zeph_verb_last_success{verb=\"DEFINE_PARTNER_LU\"} 0\n",
             "zeph_verb_last_result_info{verb=\"DEFINE_PARTNER_LU\",primary_rc=\"PRC_ZEPH_"
             "FAILURE\","
             "secondary_rc=\"SRC_NO_IP_ADDRESS\"} 1\n",
         })
        EXPECT_TRUE(Has(m.out, line)) << line << m.out;

    // Written whole into a directory, for an exporter; a missing one refused.
    ASSERT_EQ(Run({"node", "metrics", "--textfile-dir", root_}).exitCode, 0);
    std::ifstream in(root_ + "/zeph.prom");
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, Run({"node", "metrics"}).out);
    EXPECT_EQ(Run({"node", "metrics", "--textfile-dir", root_ + "/none"}).exitCode, 1);
    EXPECT_EQ(RunZephctl({"node", "metrics", "--home", root_ + "/no-home"}).exitCode, 4);
}

TEST_F(NodeHomeTest, AgreementReadsReportsFromFilesDirectoriesAndDocuments) {
    auto report = [](const std::string &host, const std::string &addr, const std::string &lu,
                     const std::string &partner, const std::string &partnerAddr) {
        return nlohmann::json{
            {"local_host", host},
            {"local_address", addr},
            {"fqcp_name", "NETA.CP" + lu.substr(2)},
            {"local_lus", {{{"lu_name", lu}}}},
            {"partner_lus", {{{"fqplu_name", partner}, {"address", partnerAddr}}}}}
            .dump();
    };
    std::filesystem::create_directory(root_ + "/fleet");
    Write("fleet/a.json", report("a", "10.0.0.2", "LU002", "NETA.LU003", "10.0.0.3"));
    Write("fleet/b.json", report("b", "10.0.0.3", "LU003", "NETA.LU002", "a"));
    Write("fleet/README", "not a report");
    CliResult dir = Run({"fleet", "agreement", root_ + "/fleet"});
    EXPECT_EQ(dir.exitCode, 0) << dir.out << dir.err;
    EXPECT_TRUE(Has(dir.out, "agreed: 2 of 2 hosts reported, 2 partner LUs checked")) << dir.out;

    // One file a host, and a document of the fleet naming a third that did
    // not report.
    const std::string doc =
        Write("fleet.json", "{\"hosts\": [{\"host\": \"c\", \"address\": \"10.0.0.4\", "
                            "\"report\": null}]}");
    CliResult j = Run(
        {"fleet", "agreement", "--json", root_ + "/fleet/a.json", root_ + "/fleet/b.json", doc});
    EXPECT_EQ(j.exitCode, 1) << j.out;
    const nlohmann::json g = j.Json();
    EXPECT_EQ(g["failed"], true);
    EXPECT_EQ(g["hosts"], 3);
    ASSERT_EQ(g["unreported"].size(), 1u);
    EXPECT_EQ(g["unreported"][0]["host"], "c");

    const std::string broken = Write("broken.json", "{\"hosts\": [");
    CliResult bad = Run({"fleet", "agreement", broken});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(Has(bad.err, "broken.json' is not JSON")) << bad.err;
}

} // namespace
