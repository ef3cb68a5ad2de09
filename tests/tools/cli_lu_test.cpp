// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl lu list and lu delete against the stand-in node: the lists in the
// agreed JSON form, deletion of the name the define verb would have made
// (wildcards filled the same way), dry runs that change nothing, refused
// invocations; and the alternate-alias rules as define-partner-lu reports
// them.
#include <fstream>
#include <iterator>

#include "tests/tools/cli_run.h"

namespace {

// Runs zephctl against a node home made for the test, so what one command records is what the next
// one sees. A test builds up definitions with Define or Run, then reads them back with List, or
// checks the JSON, text and exit status of the command under test. Many of the tables run their
// rows in order against that one node state, so a row's expectation may depend on the rows before
// it. A row that is added, removed or moved can therefore change what later rows should expect.
class LuTest : public NodeHomeTest {
  protected:
    // ASSERT_EQ needs a function that returns void, and on failure it leaves only this helper: the
    // calling test is marked failed but runs on with the definition absent.
    void Define(const std::vector<std::string> &args) {
        CliResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    // Returns a value, so it can only use EXPECT: after a failed run the caller still goes on with
    // whatever JSON was printed.
    nlohmann::json List() {
        CliResult r = Run({"lu", "list", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.Json();
    }
};

TEST_F(LuTest, ListShowsBothKindsWithTheirAliases) {
    Define({"define-local-lu", "-n", "LU1", "-a", "ALIAS1"});
    Define({"define-partner-lu", "-n", "NETA.PLU1", "--alt-alias", "ALT1", "--alt-alias", "ALT2"});
    nlohmann::json j = List();
    ASSERT_EQ(j["local_lus"].size(), 1u);
    const nlohmann::json &l = j["local_lus"][0];
    // Only the presence of these keys is pinned here, so a change of a default value does not
    // break the test but a renamed or lost key does.
    for (const char *key : {"lu_name", "lu_alias", "nau_address", "external_support",
                            "host_link_name", "lu_model_name", "register_to_dns"})
        EXPECT_TRUE(l.contains(key)) << key;
    EXPECT_EQ(l["lu_name"], "LU1");
    EXPECT_EQ(l["lu_alias"], "ALIAS1");
    ASSERT_EQ(j["partner_lus"].size(), 1u);
    const nlohmann::json &p = j["partner_lus"][0];
    EXPECT_EQ(p["fqplu_name"], "NETA.PLU1");
    // No -a was given: the alias comes from the part of the name after the dot.
    EXPECT_EQ(p["plu_alias"], "PLU1");
    EXPECT_EQ(p["default_routing_preference"], 1);
    EXPECT_EQ(p["alt_aliases"], (nlohmann::json{"ALT1", "ALT2"}));

    CliResult text = Run({"lu", "list"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("NETA.PLU1  alias PLU1  alternate: ALT1 ALT2"), std::string::npos)
        << text.out;
}

// Each partner's address as its definition gave it, in node status and
// lu list alike; "not known" (null) for one the node did not keep.
TEST_F(LuTest, ListsShowEachPartnersAddress) {
    // A definition of an older node, carried over: it kept no address.
    {
        // Opening the file truncates it, so this has to come before the Define calls, whose
        // records would otherwise be lost. The inner scope closes the stream, which puts the line
        // on disk before zephctl runs.
        std::ofstream old(home_ + "/state/partner_lus", std::ios::binary);
        old << "alias=OLD alts=0 name=NETA.OLD routing=1\n";
    }
    // With both a host and an IP address given, the host is the one expected in the lists.
    Define({"define-partner-lu", "-n", "NETA.HOST", "--partner-host", "partner.example.org",
            "--partner-ip", "10.9.9.9"});
    Define({"define-partner-lu", "-n", "NETA.IP", "--partner-ip", "10.1.200.37"});
    Define({"define-partner-lu", "-n", "NETA.NONE"});
    // Rows stand in the order of the definitions above, because the loop matches them to
    // partner_lus by index. A null address (none was kept) and an empty one (kept, but none given)
    // are different answers.
    const struct {
        const char *name;
        nlohmann::json address;
        const char *text;
    } cases[] = {
        {"NETA.OLD", nullptr, "address not known"},
        {"NETA.HOST", "partner.example.org", "address partner.example.org"},
        {"NETA.IP", "10.1.200.37", "address 10.1.200.37"},
        {"NETA.NONE", "", "address none given"},
    };
    for (const char *command : {"status", "list"}) {
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        const std::vector<std::string> args = {command == std::string("status") ? "node" : "lu",
                                               command};
        SCOPED_TRACE(command);
        std::vector<std::string> jsonArgs = args;
        jsonArgs.push_back("--json");
        CliResult r = Run(jsonArgs);
        nlohmann::json j = r.Json();
        // Stops here on a wrong count, since the loop below indexes the array by the rows of
        // cases.
        ASSERT_EQ(j["partner_lus"].size(), std::size(cases)) << r.out << r.err;
        CliResult text = Run(args);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(j["partner_lus"][i]["fqplu_name"], cases[i].name);
            EXPECT_EQ(j["partner_lus"][i]["address"], cases[i].address);
            std::string line = std::string("  ") + cases[i].name + "  alias ";
            size_t at = text.out.find(line);
            ASSERT_NE(at, std::string::npos) << text.out;
            // Cuts out this partner's line alone, so that an address shown for another partner
            // cannot satisfy the check.
            std::string shown = text.out.substr(at, text.out.find('\n', at) - at);
            EXPECT_NE(shown.find(cases[i].text), std::string::npos) << shown;
        }
    }
}

// A new address for a defined partner is a change of its definition.
TEST_F(LuTest, ANewAddressChangesTheDefinition) {
    const std::vector<std::string> base = {"define-partner-lu", "-n", "NETA.PLU1", "--json"};
    // Builds a fresh argument list each time, so the options of one row do not carry over to the
    // next.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    Define(with({"--partner-ip", "10.1.1.1"}));
    const struct {
        std::vector<std::string> extra;
        bool changed;
    } cases[] = {
        {{"--partner-ip", "10.1.1.1", "--dry-run"}, false},
        {{"--partner-ip", "10.1.1.1"}, false},
        {{"--partner-ip", "10.1.1.2", "--dry-run"}, true},
        {{"--partner-host", "p.example.org"}, true},
        {{"--partner-host", "p.example.org"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra.back());
        CliResult r = Run(with(c.extra));
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.Json()["changed"], c.changed) << r.out;
    }
    EXPECT_EQ(List()["partner_lus"][0]["address"], "p.example.org");
}

TEST_F(LuTest, DeleteRemovesTheNameTheDefineVerbMade) {
    // The partner's wildcards come from its address, as the define verb fills them.
    CliResult def = Run({"define-partner-lu", "-n", "NETA.PL**", "-m", "255.255.0.0",
                         "--partner-ip", "10.1.200.37", "--json"});
    ASSERT_EQ(def.exitCode, 0) << def.out;
    // The completed name is taken from the define verb's own answer, so the rows below test that
    // delete arrives at the same one.
    std::string made = def.Json()["block"]["fqplu_name"];
    Define({"define-local-lu", "-n", "LU1"});

    struct Case {
        std::vector<std::string> args;
        bool changed;
        const char *kind;
        std::string name;
        size_t localsAfter, partnersAfter;
    };
    // The rows share one node and run in order: a dry run reports the change but leaves the counts
    // alone, the real delete lowers one of them, and deleting a name that is not there succeeds
    // with changed false. A name with a dot is reported as a partner, one without as a local LU.
    const Case cases[] = {
        {{"lu", "delete", "NETA.PL**", "-m", "255.255.0.0", "--partner-ip", "10.1.200.37",
          "--dry-run"},
         true,
         "partner",
         made,
         1,
         1},
        {{"lu", "delete", "NETA.PL**", "-m", "255.255.0.0", "--partner-ip", "10.1.200.37"},
         true,
         "partner",
         made,
         1,
         0},
        {{"lu", "delete", made}, false, "partner", made, 1, 0},
        {{"lu", "delete", "LU2"}, false, "local", "LU2", 1, 0},
        {{"lu", "delete", "LU1", "--dry-run"}, true, "local", "LU1", 1, 0},
        {{"lu", "delete", "LU1"}, true, "local", "LU1", 0, 0},
        {{"lu", "delete", "LU1"}, false, "local", "LU1", 0, 0},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args[2] + (args.back() == "--dry-run" ? " --dry-run" : ""));
        args.push_back("--json");
        CliResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        nlohmann::json j = r.Json();
        EXPECT_EQ(j["changed"], c.changed);
        EXPECT_EQ(j["kind"], c.kind);
        EXPECT_EQ(j["name"], c.name);
        // Looks at c.args, not args, whose last word is by now --json.
        EXPECT_EQ(j["dry_run"], c.args.back() == "--dry-run");
        nlohmann::json lists = List();
        EXPECT_EQ(lists["local_lus"].size(), c.localsAfter);
        EXPECT_EQ(lists["partner_lus"].size(), c.partnersAfter);
    }
    // Under /16 the host part is 200.37, or 51237. Two wildcards hold two base-32 digits, the low
    // ten bits: 51237 mod 1024 = 37 = 00001 00101, hence "15".
    EXPECT_EQ(made, "NETA.PL15"); // host bits of 10.1.200.37 under /16

    // The freed alias may name another LU now.
    Define({"define-partner-lu", "-n", "NETB.OTHER", "-a", "PL15"});
    CliResult text = Run({"lu", "delete", "NETB.OTHER"});
    EXPECT_EQ(text.out, "deleted partner LU NETB.OTHER\n");
}

TEST_F(LuTest, DeleteOfALocalWildcardNameCompletesAsTheDefineVerb) {
    // Filled from this host's address, whatever it is: delete and define
    // agree on the name, or fail alike when the host gives no address.
    CliResult def = Run({"define-local-lu", "-n", "LU***", "-m", "255.255.255.0", "--json"});
    // Runs after a real define, not a dry run, so when the define succeeded there is an LU to
    // delete and changed must be true.
    CliResult del = Run({"lu", "delete", "LU***", "-m", "255.255.255.0", "--json"});
    if (def.exitCode == 0) {
        ASSERT_EQ(del.exitCode, 0) << del.out;
        EXPECT_EQ(del.Json()["name"], def.Json()["block"]["lu_name"]);
        EXPECT_EQ(del.Json()["changed"], true);
    } else {
        EXPECT_EQ(del.exitCode, def.exitCode) << del.out;
        EXPECT_NE(del.Json()["error"]["message"].get<std::string>().find("SRC_NO_IP_ADDRESS"),
                  std::string::npos)
            << del.out;
    }
}

TEST_F(LuTest, DeleteRefusesWhatNoDefineVerbWouldTake) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char *says;
    };
    // Exit status 2 goes with an invocation refused for its options or lengths, 3 with a name the
    // verb finds malformed, and 1 with a wildcard that has no address to fill it. The length rows
    // are one over the limit: NINECHARS has 9 characters, and NETWORK1.PARTNER12 has 8 + 1 + 9 =
    // 18.
    const Case cases[] = {
        {{"lu", "delete", "1LU"}, 3, "SRC_BAD_LU_NAME"},
        {{"lu", "delete", "NETA."}, 3, "SRC_BAD_FQPLU_NAME"},
        {{"lu", "delete", "NINECHARS"}, 2, "at most 8"},
        {{"lu", "delete", "NETWORK1.PARTNER12"}, 2, "at most 17"},
        {{"lu", "delete", "LU1", "--partner-ip", "10.0.0.1"}, 2, "local LU name"},
        {{"lu", "delete", "NETA.PL*", "--partner-ip", "10.0.0.1", "--partner-host", "h"},
         2,
         "excludes"},
        {{"lu", "delete", "NETA.PL*", "-m", "255.255.0"}, 2, "255.255.255.0"},
        {{"lu", "delete", "NETA.PL*"}, 1, "SRC_NO_IP_ADDRESS"}, // no partner address
        {{"lu", "delete"}, 2, "name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        CliResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // Searches both streams, so the test does not fix which of them carries the message.
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    }
    CliOptions noHome;
    noHome.env = {"DPATH=/nonexistent"};
    CliResult r = Run({"lu", "delete", "LU1", "--json"}, noHome);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.Json()["error"]["message"].get<std::string>().find("no node home"),
              std::string::npos);
    EXPECT_EQ(Run({"lu", "list"}, noHome).exitCode, 1);
}

// After "--" every word is the name, however much it looks like an option:
// the Ansible modules pass names that way.
TEST_F(LuTest, AfterTheEndOfOptionsAnOptionLikeWordIsTheName) {
    // None of these words is a valid LU name, so status 3 with the word quoted shows that it
    // reached the name check. Had it been parsed as an option, the run would have printed help or
    // failed with a usage error. The --json before "--" is still the option.
    for (const char *name : {"-h", "--help", "-", "--json", "-h.x", "--mask"}) {
        SCOPED_TRACE(name);
        CliResult r = Run({"lu", "delete", "--json", "--", name});
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_FALSE(r.Json().contains("help")) << r.out;
        EXPECT_NE(
            r.Json()["error"]["message"].get<std::string>().find(std::string("'") + name + "'"),
            std::string::npos)
            << r.out;
    }
    CliResult r = Run({"lu", "delete", "--dry-run", "--json", "--", "LU1"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.Json()["name"], "LU1");
    EXPECT_EQ(r.Json()["dry_run"], true);
}

TEST_F(LuTest, AlternateAliasesNameOnePartnerLu) {
    Define({"define-partner-lu", "-n", "NETA.PLU1", "--alt-alias", "ALT1"});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char *code;
    };
    // Status 3 marks a clash inside the request itself: an alternate equal to the LU's own alias,
    // whether defaulted from the name (PLU2) or given with -a. Status 1 marks a clash with
    // NETA.PLU1, whose alias and alternates are both taken, for a new alias as well as a new
    // alternate.
    const Case cases[] = {
        {{"-n", "NETA.PLU2", "--alt-alias", "PLU2"}, 3, "QVN_SRC_ALT_ALIAS_IS_ALIAS"},
        {{"-n", "NETA.PLU2", "-a", "A2", "--alt-alias", "A2"}, 3, "QVN_SRC_ALT_ALIAS_IS_ALIAS"},
        {{"-n", "NETA.PLU2", "--alt-alias", "PLU1"}, 1, "QVN_SRC_ALT_ALIAS_IN_USE"},
        {{"-n", "NETA.PLU2", "--alt-alias", "ALT1"}, 1, "QVN_SRC_ALT_ALIAS_IN_USE"},
        {{"-n", "NETA.PLU2", "-a", "ALT1"}, 1, "QVN_SRC_ALIAS_IN_USE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"define-partner-lu"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--json");
        CliResult r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(r.Json()["secondary_rc_name"], c.code);
        // Checked after every row, because a refused definition left behind would also change what
        // the next row runs into.
        EXPECT_EQ(List()["partner_lus"].size(), 1u) << "nothing recorded";
    }
}

TEST_F(LuTest, ARedefinitionSaysWhichAlternateAliasesItDropped) {
    Define({"define-partner-lu", "-n", "NETA.PLU1", "--alt-alias", "A1", "--alt-alias", "A2",
            "--alt-alias", "A3"});
    struct Case {
        std::vector<std::string> alts;
        nlohmann::json dropped;
    };
    // A redefinition replaces the whole set, and each row is compared with the set left by the one
    // before: A1 A2 A3 becomes A1 A3 and drops A2, then A4 alone drops A1 and A3. "None dropped"
    // is written as json::array() because an empty {} would make a null, which does not equal an
    // empty array.
    const Case cases[] = {
        {{"A1", "A3"}, {"A2"}},
        {{"A1", "A3"}, nlohmann::json::array()},
        {{"A4"}, {"A1", "A3"}},
        {{"A4", "A1"}, nlohmann::json::array()},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"define-partner-lu", "-n", "NETA.PLU1", "--json"};
        for (const std::string &a : c.alts)
            args.insert(args.end(), {"--alt-alias", a});
        CliResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.Json()["dropped_alt_aliases"], c.dropped) << r.out;
    }
    // With no --alt-alias at all the set becomes empty, so both aliases of the last row are
    // reported, in the order that row gave them.
    CliResult text = Run({"define-partner-lu", "-n", "NETA.PLU1"});
    EXPECT_NE(text.out.find("dropped alternate aliases (the previous definition had them): A4 A1"),
              std::string::npos)
        << text.out;
}

} // namespace
