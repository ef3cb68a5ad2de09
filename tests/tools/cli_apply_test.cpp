// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl apply against the stand-in node: states applied to a fresh node
// home and again, an added partner, --prune, YAML and JSON of one state,
// files refused with their line and key, and dry runs that touch nothing.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

// Every file below dir, by path, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string &dir) {
    // Keyed by full path, so comparing two snapshots with == shows a file added, removed or
    // altered. Directories themselves leave no entry.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
        // The LU store's shared-memory index changes as it is read.
        if (!e.is_regular_file() || e.path().string().ends_with("-shm")) continue;
        // Binary mode keeps the bytes as they are, with no newline conversion that could hide a
        // difference.
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[e.path().string()] = s.str();
    }
    return files;
}

class ApplyTest : public NodeHomeTest {
  protected:
    // Adds --json to each call and returns the parsed report. The exit code check doesn't stop the
    // test, so the report is parsed even after a mismatch. Callers that expect a failure must pass
    // its code, since the default is 0.
    nlohmann::json Apply(const std::vector<std::string> &args, int expectedExit = 0) {
        std::vector<std::string> all = {"apply", "--json"};
        all.insert(all.end(), args.begin(), args.end());
        CliResult r = Run(all);
        EXPECT_EQ(r.exitCode, expectedExit) << r.out << r.err;
        return r.Json();
    }
    // Returns the whole listing, so tests can either look at single fields or compare two node
    // states with one ==.
    nlohmann::json Lus(const std::string &home) {
        CliResult r = Run({"lu", "list", "--json", "--home", home});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.Json();
    }
};

// Keeps the report's item order. Comparing the result with a literal vector therefore checks the
// number of items and the position of the changed ones at once.
std::vector<bool> Changed(const nlohmann::json &report, const char *list) {
    std::vector<bool> out;
    for (const nlohmann::json &item : report[list])
        out.push_back(item["changed"]);
    return out;
}

// Each state gets a home of its own and is applied three times: first to create, then to find
// nothing to do, and last in text form for the message a user sees.
TEST_F(ApplyTest, StatesApplyOnceThenChangeNothing) {
    // locals and partners are the numbers of items expected both in the report and on the node
    // afterwards.
    struct Case {
        const char *name;
        const char *state;
        size_t locals, partners;
    };
    // In the partner case both items are written NETA.PL**, and the node fills in the stars from
    // the address. The addresses end in 37 and 38, so the two names come out different and two
    // partners are listed, not one duplicate.
    const Case cases[] = {
        {"empty", "{}\n", 0, 0},
        {"one local LU", "local_lus:\n  - lu_name: LU1\n", 1, 0},
        {"local LUs with the node's fields",
         "local_lus:\n  - lu_name: LU1\n    lu_alias: ALIAS1\n    nau_address: 7\n"
         "  - lu_name: LU2\n    host_link_name: LINK1\n    register_to_dns: 1\n",
         2, 0},
        {"partners named from their addresses",
         "partner_lus:\n  - fqplu_name: NETA.PL**\n    partner_ip_addr: 10.1.200.37\n"
         "    ip_address_mask: /16\n    alt_aliases: [ALT1, ALT2]\n"
         "  - fqplu_name: NETA.PL**\n    partner_ip_addr: 10.1.200.38\n"
         "    ip_address_mask: 255.255.0.0\n",
         0, 2},
        {"JSON, both kinds",
         R"({"local_lus": [{"lu_name": "LU1"}],
             "partner_lus": [{"fqplu_name": "NETA.PLU1", "plu_alias": "P1"}]})",
         1, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string home = FreshHome("h" + std::to_string(n));
        // The suffix follows the first character of the state, so the empty state "{}" is written
        // as a .json file too.
        std::string file =
            Write("state" + std::to_string(n++) + (c.state[0] == '{' ? ".json" : ".yml"), c.state);
        nlohmann::json first = Apply({"--home", home, file});
        // The empty state has no items and must report no change even on its first run; each other
        // state must report one.
        EXPECT_EQ(first["changed"], c.locals + c.partners > 0);
        EXPECT_EQ(first["local_lus"].size(), c.locals);
        EXPECT_EQ(first["partner_lus"].size(), c.partners);
        // For a count of zero this also checks that the list is empty.
        EXPECT_EQ(Changed(first, "local_lus"), std::vector<bool>(c.locals, true));
        EXPECT_EQ(Changed(first, "partner_lus"), std::vector<bool>(c.partners, true));
        nlohmann::json lus = Lus(home);
        EXPECT_EQ(lus["local_lus"].size(), c.locals);
        EXPECT_EQ(lus["partner_lus"].size(), c.partners);

        // Same file and same home: the node must now compare equal, including names it derived
        // from addresses and fields the file left to their defaults.
        nlohmann::json again = Apply({"--home", home, file});
        EXPECT_EQ(again["changed"], false);
        EXPECT_EQ(Changed(again, "local_lus"), std::vector<bool>(c.locals, false));
        EXPECT_EQ(Changed(again, "partner_lus"), std::vector<bool>(c.partners, false));
        // The flags above are only what the report says; this checks that the node's listing
        // really stayed the same.
        EXPECT_EQ(Lus(home), lus);
        CliResult text = Run({"apply", "--home", home, file});
        EXPECT_EQ(text.exitCode, 0);
        EXPECT_NE(text.out.find("nothing was changed"), std::string::npos) << text.out;
    }
}

// Follows one node through the branches of the node part: start while it is not started, compare
// once it is, failure when the values differ, and restart when that is asked for.
TEST_F(ApplyTest, TheNodeStartsOnceAndIsComparedAfter) {
    // No --home is passed here, so the later calls in this test all meet the node that this file
    // starts.
    std::string file = Write("node.yml", "node:\n  fqcp_name: NETA.CP1\n  ip_address_mask: /24\n"
                                         "local_lus:\n  - lu_name: LU1\n");
    nlohmann::json first = Apply({file});
    EXPECT_EQ(first["changed"], true);
    EXPECT_EQ(first["node"]["branch"], "start");
    EXPECT_EQ(first["node"]["changed"], true);
    EXPECT_EQ(first["node"]["verb"], "START_ZEPH");
    EXPECT_EQ(first["node"]["block"]["fqcp_name"], "NETA.CP1");

    // The file is unchanged, so the node part is compared and not started a second time.
    nlohmann::json again = Apply({file});
    EXPECT_EQ(again["changed"], false);
    EXPECT_EQ(again["node"]["branch"], "compare");
    EXPECT_EQ(again["node"]["changed"], false);

    // Other values, not restarted: the node is not as the file says.
    std::string other = Write("other.yml", "node:\n  fqcp_name: NETA.CP1\n"
                                           "  domain_name_suffix: other.invalid\n");
    // Exit code 1, not 2: the file itself is valid, but the node doesn't match it. The message has
    // to name the differing key.
    nlohmann::json refused = Apply({other}, 1);
    EXPECT_EQ(refused["node"]["failed"], true);
    EXPECT_NE(refused["node"]["message"].get<std::string>().find("domain_name_suffix"),
              std::string::npos);
    // A dry run with a node part that fails applies no LU part either, and
    // says so, never that anything was done.
    std::string otherAndLu =
        Write("other-lu.yml", "node:\n  fqcp_name: NETA.CP1\n  domain_name_suffix: other.invalid\n"
                              "local_lus:\n  - lu_name: LU1\n  - lu_name: LU7\n");
    // Text output is wanted here, so this goes through Run, as Apply would add --json.
    CliResult dryText = Run({"apply", otherAndLu, "--dry-run"});
    EXPECT_EQ(dryText.exitCode, 1) << dryText.out << dryText.err;
    // The phrase must be absent even though LU1 is already on the node and as the file says.
    EXPECT_EQ(dryText.out.find("were applied"), std::string::npos) << dryText.out;
    EXPECT_NE(dryText.out.find("local LU LU7 (alias LU7): not applied: the node part failed"),
              std::string::npos)
        << dryText.out;
    // The two parts are LU1 and LU7. LU1 counts although it exists already, because no LU part is
    // carried out once the node part has failed.
    EXPECT_NE(dryText.out.find("2 parts not applied; nothing was created or changed"),
              std::string::npos)
        << dryText.out;
    // With --restart the same difference is a plan and not a failure, so the default exit code 0
    // is expected. As a dry run it only shows the new suffix in the diff.
    nlohmann::json plan = Apply({other, "--dry-run", "--restart"});
    EXPECT_EQ(plan["node"]["branch"], "restart");
    EXPECT_NE(plan["node"]["diff"].get<std::string>().find("other.invalid"), std::string::npos);
}

TEST_F(ApplyTest, AnAddedPartnerChangesThatItemAlone) {
    // PLU3 is here so that PLU2, appended later, comes last in the file but not last by name.
    const std::string base = "local_lus:\n  - lu_name: LU1\npartner_lus:\n"
                             "  - fqplu_name: NETA.PLU1\n  - fqplu_name: NETA.PLU3\n";
    Apply({Write("a.yml", base)});
    nlohmann::json r = Apply({Write("b.yml", base + "  - fqplu_name: NETA.PLU2\n")});
    EXPECT_EQ(r["changed"], true);
    EXPECT_EQ(Changed(r, "local_lus"), std::vector<bool>({false}));
    // Index 2 is the appended PLU2. The report keeps the file's order; sorted by name, the change
    // would stand at index 1.
    EXPECT_EQ(Changed(r, "partner_lus"), std::vector<bool>({false, false, true}));
    EXPECT_EQ(r["partner_lus"][2]["action"], "create");
    EXPECT_EQ(r["partner_lus"][2]["fqplu_name"], "NETA.PLU2");
    // A changed alias is a difference of that item alone, named by field.
    nlohmann::json d = Apply(
        {Write("c.yml", base + "  - fqplu_name: NETA.PLU2\n    plu_alias: OTHER\n"), "--dry-run"});
    // As a dry run this leaves PLU2 as it was. Its own alias was never given, so the node's value
    // is the name after the period, PLU2, which the checks below set against OTHER.
    EXPECT_EQ(Changed(d, "partner_lus"), std::vector<bool>({false, false, true}));
    EXPECT_EQ(d["partner_lus"][2]["action"], "differs");
    EXPECT_EQ(d["partner_lus"][2]["differences"][0]["field"], "plu_alias");
    EXPECT_EQ(d["partner_lus"][2]["differences"][0]["node"], "PLU2");
    EXPECT_EQ(d["partner_lus"][2]["differences"][0]["requested"], "OTHER");
    // Exactly field, node and requested, so an extra key in a difference would fail here.
    EXPECT_EQ(d["partner_lus"][2]["differences"][0].size(), 3u) << "no older names";
}

TEST_F(ApplyTest, AMovedPartnerIsRedefinedWithItsNewAddress) {
    // The two states differ in nothing but the address, so any other reported difference is wrong.
    auto state = [](const char *ip) {
        return std::string("partner_lus:\n  - fqplu_name: NETA.PLU1\n    partner_ip_addr: ") + ip +
               "\n";
    };
    Apply({Write("a.yml", state("10.1.1.1"))});
    // Guards against a false difference: an address that is stored and read back must compare
    // equal to the same address in the file.
    EXPECT_EQ(Apply({Write("a.yml", state("10.1.1.1"))})["changed"], false);
    nlohmann::json r = Apply({Write("b.yml", state("10.1.1.2"))});
    EXPECT_EQ(r["changed"], true);
    // The count is fatal because the next lines index the first entry. It also shows that the move
    // is reported as the address alone, with no second difference for the name or the alias.
    ASSERT_EQ(r["partner_lus"][0]["differences"].size(), 1u) << r.dump();
    EXPECT_EQ(r["partner_lus"][0]["differences"][0]["field"], "address");
    EXPECT_EQ(r["partner_lus"][0]["differences"][0]["node"], "10.1.1.1");
    // A changed report alone would not prove the redefinition, so the address is read back from
    // the node.
    CliResult list = Run({"lu", "list", "--json"});
    EXPECT_EQ(list.Json()["partner_lus"][0]["address"], "10.1.1.2") << list.out;
}

TEST_F(ApplyTest, PruneDeletesWhatTheFileDropped) {
    Apply({Write("all.yml", "local_lus:\n  - lu_name: LU1\n  - lu_name: LU2\npartner_lus:\n"
                            "  - fqplu_name: NETA.PLU1\n  - fqplu_name: NETA.PLU2\n")});
    std::string fewer = Write("fewer.yml", "local_lus:\n  - lu_name: LU1\npartner_lus:\n"
                                           "  - fqplu_name: NETA.PLU2\n");
    // Without --prune the others stay.
    EXPECT_EQ(Apply({fewer})["changed"], false);
    EXPECT_EQ(Lus(home_)["local_lus"].size(), 2u);

    // Taken after the plain apply above, so that the comparison covers the dry run alone.
    auto before = Snapshot(home_);
    nlohmann::json plan = Apply({fewer, "--prune", "--dry-run"});
    EXPECT_EQ(plan["pruned"].size(), 2u);
    EXPECT_EQ(Snapshot(home_), before);

    // The same command without --dry-run must now delete the two LUs that the plan listed.
    nlohmann::json r = Apply({fewer, "--prune"});
    EXPECT_EQ(r["changed"], true);
    // Fatal, since both entries are indexed below.
    ASSERT_EQ(r["pruned"].size(), 2u);
    // Comparing the whole object also rules out further keys. Local LUs come before partners in
    // the list.
    EXPECT_EQ(r["pruned"][0],
              (nlohmann::json{{"kind", "local"}, {"name", "LU2"}, {"deleted", true}}));
    EXPECT_EQ(r["pruned"][1]["name"], "NETA.PLU1");
    nlohmann::json lus = Lus(home_);
    ASSERT_EQ(lus["local_lus"].size(), 1u);
    EXPECT_EQ(lus["local_lus"][0]["lu_name"], "LU1");
    ASSERT_EQ(lus["partner_lus"].size(), 1u);
    EXPECT_EQ(lus["partner_lus"][0]["fqplu_name"], "NETA.PLU2");
    // A second prune finds nothing left to delete and must report no change.
    EXPECT_EQ(Apply({fewer, "--prune"})["changed"], false);
}

// Applies the same state from a YAML file, a JSON file and standard input, each to a fresh home,
// and expects equal reports and equal nodes.
TEST_F(ApplyTest, YamlAndJsonOfOneStateAreTheSame) {
    std::string yaml = Write("s.yml", "local_lus:\n  - lu_name: LU1\n    nau_address: 3\n"
                                      "partner_lus:\n  - fqplu_name: NETA.PL**\n"
                                      "    partner_ip_addr: 10.1.200.37\n"
                                      "    ip_address_mask: /16\n    alt_aliases: [A1]\n");
    std::string json = Write("s.json", R"({"local_lus": [{"lu_name": "LU1", "nau_address": 3}],
 "partner_lus": [{"fqplu_name": "NETA.PL**", "partner_ip_addr": "10.1.200.37",
                  "ip_address_mask": "/16", "alt_aliases": ["A1"]}]})");
    // Separate homes are needed: on a shared one the second run would find the LUs already made
    // and report no change.
    std::string a = FreshHome("ya"), b = FreshHome("js");
    nlohmann::json ra = Apply({"--home", a, yaml}), rb = Apply({"--home", b, json});
    // Works through pointers because the reports are edited in place: what must differ between the
    // runs is erased before they are compared.
    for (nlohmann::json *r : {&ra, &rb}) {
        // The file path differs by name alone, s.yml against s.json.
        r->erase("file");
        (*r)["lu_changes"].erase("events");
        // The line and the library's events (times, pids) are the run's own.
        for (const char *list : {"local_lus", "partner_lus"})
            for (nlohmann::json &item : (*r)[list]) {
                item.erase("line");
                item.erase("events");
            }
    }
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(Lus(a), Lus(b));
    // Checks one derived name outright, since two homes could agree with each other on a wrong
    // one.
    EXPECT_EQ(Lus(a)["partner_lus"][0]["fqplu_name"], "NETA.PL15");
    // From standard input, JSON known by its first character, YAML otherwise.
    for (const std::string &state : {json, yaml}) {
        std::string home = FreshHome(state == json ? "stdin-js" : "stdin-ya");
        // The lone "-" stands for standard input, which the shell redirects from $2. "sh" fills
        // $0, so home and state become $1 and $2.
        CliResult r = RunProgram(
            "/bin/sh", {"-c", std::string(ZEPHCTL_PATH) + " apply --json --home \"$1\" - <\"$2\"",
                        "sh", home, state});
        // Fatal, because a failed run may leave no report to parse.
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.Json()["file"], "(standard input)");
        EXPECT_EQ(Lus(home), Lus(a));
    }
}

TEST_F(ApplyTest, InvalidFilesAreRefusedWithLineAndKeyAndChangeNothing) {
    // Puts one LU on the node. The runs below use --prune, so a refused file that was still acted
    // on would delete LU0 and change the snapshot.
    Apply({Write("start.yml", "local_lus:\n  - lu_name: LU0\n")});
    // An empty key means the problem belongs to a place in the file and not to one key. An empty
    // says accepts any message, because find returns 0 for an empty string.
    struct Case {
        const char *name, *file;
        std::string text;
        int line;
        const char *key;
        const char *says = ""; // in the message
    };
    const Case cases[] = {
        {"unknown key", "a.yml", "local_lus:\n  - lu_name: LU1\n    lu_nam: X\n", 3,
         "local_lus[0].lu_nam"},
        {"unknown top-level key", "b.yml", "local_lu:\n  - lu_name: LU1\n", 1, "local_lu"},
        {"wrong type: a list for a name", "c.yml", "local_lus:\n  - lu_name: [LU1]\n", 2,
         "local_lus[0].lu_name"},
        {"wrong type: a string for a number", "d.json",
         "{\"local_lus\": [\n  {\"lu_name\": \"LU1\",\n   \"nau_address\": \"7\"}]}\n", 3,
         "local_lus[0].nau_address"},
        {"wrong type: a mapping for the list", "e.yml", "partner_lus:\n  fqplu_name: NETA.P1\n", 1,
         "partner_lus"},
        {"bad name", "f.yml", "local_lus:\n  - lu_name: LU2\n  - lu_name: 9LU\n", 3,
         "local_lus[1].lu_name"},
        {"bad partner name", "g.yml", "partner_lus:\n  - fqplu_name: NOPERIOD\n", 2,
         "partner_lus[0].fqplu_name"},
        {"bad mask", "h.yml", "local_lus:\n  - lu_name: LU2\n    ip_address_mask: /33\n", 3,
         "local_lus[0].ip_address_mask"},
        {"too long", "i.yml", "local_lus:\n  - lu_name: LU2\n    lu_alias: NINECHARS\n", 3,
         "local_lus[0].lu_alias"},
        {"duplicate LU", "j.yml",
         "local_lus:\n  - lu_name: LU2\n  - lu_name: LU3\n  - lu_name: LU2\n", 4,
         "local_lus[2].lu_name"},
        {"the key in the file", "k.yml", "local_lus:\n  - lu_name: LU2\n    key: SECRET\n", 3,
         "local_lus[0].key"},
        {"not JSON", "l.json", "{\"local_lus\": [\n  {\"lu_name\": \"LU2\",}\n]}\n", 2, ""},
        // The second document's items would be lost, and --prune delete them.
        {"two YAML documents", "m.yml",
         "local_lus:\n  - lu_name: LU0\n---\nlocal_lus:\n  - lu_name: LU2\n", 4, "",
         "holds more than one YAML document"},
        {"duplicate alias", "q.yml",
         "local_lus:\n  - lu_name: LU2\n    lu_alias: A\n  - lu_name: LU3\n    lu_alias: A\n", 5,
         "local_lus[1].lu_alias", "duplicate alias: A"},
        {"an alternate alias that is another item's alias", "r.yml",
         "partner_lus:\n  - fqplu_name: NETA.P1\n  - fqplu_name: NETA.P2\n    alt_aliases: [P1]\n",
         4, "partner_lus[1].alt_aliases", "duplicate alias: P1"},
        {"a YAML tag", "n.yml", "local_lus:\n  - lu_name: !!binary TFUy\n", 2,
         "local_lus[0].lu_name", "a YAML tag (!!binary)"},
        {"nested too deep (JSON)", "o.json",
         "{\"local_lus\":\n" + std::string(100, '[') + std::string(100, ']') + "}", 2, "",
         "nested too deeply"},
        {"nested too deep (YAML)", "p.yml",
         "local_lus:\n  - lu_name: " + std::string(1000, '[') + std::string(1000, ']'), 2, "",
         "nested too deeply"},
    };
    // One snapshot serves all cases, since none of them may change the home; a case that did would
    // make the later ones fail too.
    auto before = Snapshot(home_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(c.file, c.text);
        CliResult r = Run({"apply", path, "--json", "--prune"});
        // Exit code 2 marks a file that is refused as a whole, apart from the 1 given when a valid
        // file can't be carried out.
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        // Builds the start of the message, path:line: key, such as a.yml:3: local_lus[0].lu_nam
        // after the directory. With an empty key it ends after the colon and space.
        std::string where = path + ":" + std::to_string(c.line) + ": " + c.key;
        EXPECT_NE(r.err.find(where), std::string::npos) << where << "\n" << r.err;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos);
        // Copied by value, because the JSON that Json() returns is gone at the end of this
        // statement.
        const nlohmann::json p = r.Json()["error"]["problems"][0];
        EXPECT_EQ(p["line"], c.line);
        EXPECT_EQ(p["key"], c.key);
        EXPECT_EQ(p["file"], path);
        EXPECT_NE(p["message"].get<std::string>().find(c.says), std::string::npos) << p;
        EXPECT_EQ(Snapshot(home_), before);
        // The value of a refused key must not be echoed in the error text. Only the case with
        // "key: SECRET" puts this to the test.
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos);
    }
}

// One run names every problem: the file's own (keys, types, ranges) and
// the names the library refuses, in the file's order; a name whose key has
// a problem already is not named twice.
TEST_F(ApplyTest, EveryProblemOfAFileComesInOneRun) {
    const std::string path = Write("all.yml", "node:\n"
                                              "  fqcp_name: 1BAD.X\n"
                                              "  conwait_secs: \"7\"\n"
                                              "local_lus:\n"
                                              "  - lu_name: 9LU\n"
                                              "  - lu_name: TOOLONGNAME\n"
                                              "  - lu_nam: X\n"
                                              "    nau_address: 300\n");
    CliResult r = Run({"apply", path, "--json", "--dry-run"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    std::vector<std::pair<int, std::string>> got;
    // Held in a variable so that the loop below doesn't run over a part of a destroyed temporary.
    const nlohmann::json j = r.Json();
    for (const nlohmann::json &p : j["error"]["problems"])
        got.emplace_back(p["line"].get<int>(), p["key"].get<std::string>());
    const std::vector<std::pair<int, std::string>> want = {
        {2, "node.fqcp_name"},           {3, "node.conwait_secs"},   {5, "local_lus[0].lu_name"},
        {6, "local_lus[1].lu_name"},     {7, "local_lus[2].lu_nam"}, {7, "local_lus[2].lu_name"},
        {8, "local_lus[2].nau_address"},
    };
    EXPECT_EQ(got, want) << r.err;
}

TEST_F(ApplyTest, HelpShowsAnExampleFile) {
    CliResult r = Run({"help", "apply"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char *line : {"partner_lus:", "fqplu_name: NETA.LU***", "zephctl apply node.yml"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST_F(ApplyTest, DryRunLeavesTheNodeHomeByteForByte) {
    Apply({Write("one.yml", "local_lus:\n  - lu_name: LU1\n")});
    // Holds something for each kind of work: a node to start, LU1 with another alias, and a new
    // local and a new partner LU. Any of them, if carried out, would touch the home.
    std::string file = Write("plan.yml", "node:\n  fqcp_name: NETA.CP1\nlocal_lus:\n"
                                         "  - lu_name: LU1\n    lu_alias: OTHER\n"
                                         "  - lu_name: LU2\npartner_lus:\n"
                                         "  - fqplu_name: NETA.PLU1\n");
    auto before = Snapshot(home_);
    nlohmann::json plan = Apply({file, "--dry-run", "--prune"});
    EXPECT_EQ(Snapshot(home_), before);
    EXPECT_EQ(plan["dry_run"], true);
    // In a dry run changed means that a real run would change something; the snapshot above shows
    // that nothing was.
    EXPECT_EQ(plan["changed"], true);
    EXPECT_EQ(plan["node"]["branch"], "start");
    EXPECT_NE(plan["node"]["diff"].get<std::string>().find("NETA.CP1"), std::string::npos);
    EXPECT_EQ(plan["local_lus"][0]["action"], "differs");
    EXPECT_EQ(plan["local_lus"][1]["action"], "create");
    EXPECT_EQ(plan["partner_lus"][0]["action"], "create");
    CliResult text = Run({"apply", file, "--dry-run"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("lu_alias (node LU1, file OTHER)"), std::string::npos) << text.out;
    // "+++ " is the header of the new side in a unified diff, so the text form shows the node part
    // as a diff too.
    EXPECT_NE(text.out.find("+++ "), std::string::npos) << text.out;
    // Checked again because the text run is a second dry run, made after the first comparison.
    EXPECT_EQ(Snapshot(home_), before);
}

} // namespace
