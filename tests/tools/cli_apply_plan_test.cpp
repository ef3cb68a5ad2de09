// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl apply as one transaction over the node: for pairs of a node's
// state and a file, the dry run foretells the real run (exit status and
// every item's outcome) and a valid file converges in one run whatever the
// order of its items; two applies at once each do all they say, in turn.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that can't be opened gives an empty string, which is
// harmless in a failure message but makes nlohmann::json::parse throw.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ApplyPlanTest : public NodeHomeTest {
  protected:
    // Returns the raw result and checks no exit code, because some cases expect the run to fail.
    // The home is passed in, so each case can have a node of its own.
    CliResult Apply(const std::string &home, const std::string &file, bool prune, bool dryRun) {
        std::vector<std::string> args = {"apply", "--json", "--home", home, file};
        if (prune) args.push_back("--prune");
        if (dryRun) args.push_back("--dry-run");
        return Run(args);
    }
    // name -> alias (a partner's alternate aliases after it) as the node lists them.
    std::map<std::string, std::string> Lus(const std::string &home) {
        // Reads the node back through the program's own listing and not through the apply report,
        // so what a report claims is checked against a second source.
        CliResult r = Run({"lu", "list", "--json", "--home", home});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::map<std::string, std::string> out;
        // EXPECT_EQ doesn't stop the function, so a failed listing has to return here, before its
        // output is parsed as JSON.
        if (r.exitCode != 0) return out;
        nlohmann::json j = r.Json();
        for (const nlohmann::json &l : j["local_lus"])
            out[l["lu_name"]] = l["lu_alias"];
        // The alias comes first and the alternates follow after spaces: alias Q1 with alternate X1
        // becomes "Q1 X1". Callers rely on that order when they compare only the start of the
        // string.
        for (const nlohmann::json &p : j["partner_lus"]) {
            std::string a = p["plu_alias"];
            for (const nlohmann::json &alt : p["alt_aliases"])
                a += " " + alt.get<std::string>();
            out[p["fqplu_name"]] = a;
        }
        return out;
    }
};

// What a report says of each item and of the prune, the run's own details
// (events, codes of verbs not issued) left out.
std::string Outcomes(const nlohmann::json &r) {
    // Builds one line per item in report order, so that two reports compare as text and a mismatch
    // shows which item differs. A redefined LU reads: local_lus:LU1 changed=1 failed=0 skipped=0
    // steps=["delete","define"]. A field left out here may differ between a dry run and a real one
    // without failing the test.
    std::string s;
    for (const char *list : {"local_lus", "partner_lus"})
        for (const nlohmann::json &i : r[list])
            s += std::string(list) + ":" +
                 (i.contains("lu_name") ? i["lu_name"] : i["fqplu_name"]).get<std::string>() +
                 " changed=" + (i["changed"] ? "1" : "0") + " failed=" + (i["failed"] ? "1" : "0") +
                 " skipped=" + (i["skipped"] ? "1" : "0") + " steps=" + i["steps"].dump() + "\n";
    for (const nlohmann::json &p : r["pruned"])
        s += "pruned:" + p["name"].get<std::string>() + " deleted=" + (p["deleted"] ? "1" : "0") +
             "\n";
    // The report is const, and operator[] on a const object requires the key to exist, so an
    // optional key is tested with contains first.
    if (r.contains("prune_skipped")) s += "prune skipped\n";
    // The type is tested before "failed" is read, so a report whose node is not an object, such as
    // null, counts as node failed=0.
    s += "node failed=" + std::string(r["node"].is_object() && r["node"]["failed"] ? "1" : "0");
    return s;
}

// Each case builds a state, damages or replaces the home if asked, then runs the same file dry and
// real and compares the two. Cases that expect success go on to a second real run and a look at
// the node itself.
TEST_F(ApplyPlanTest, DryRunForetellsTheRealRunWhichConvergesInOneRun) {
    // Both starting states hold names that the files below move to another item, so a plan that
    // handled items one by one in file order would meet a name still in use.
    const std::string lu12 = "local_lus:\n  - lu_name: LU1\n    lu_alias: A\n"
                             "  - lu_name: LU2\n    lu_alias: B\n";
    const std::string p12 = "partner_lus:\n  - fqplu_name: NETA.P1\n    alt_aliases: [X1]\n"
                            "  - fqplu_name: NETA.P2\n";
    // An empty before leaves the fresh home as it is. The one exitCode is expected of the dry and
    // the real run alike, and zero also turns on the convergence checks.
    struct Case {
        const char *name;
        std::string before, file;
        bool prune;
        int exitCode;
        const char *home = ""; // "none": no node home; "unreadable": its LU store damaged
    };
    // In the swap, LU1 wants B while LU2 still holds it and LU2 wants A while LU1 still holds it,
    // so neither can be defined first unless both old aliases are released. The moves to a new LU
    // come in both item orders because the outcome must not depend on which is listed first. The
    // two cases where LU3 takes B from LU2 differ only in prune: without it LU2 keeps the alias
    // and the run fails.
    const Case cases[] = {
        {"aliases swapped", lu12,
         "local_lus:\n  - lu_name: LU1\n    lu_alias: B\n  - lu_name: LU2\n    lu_alias: A\n",
         false, 0},
        {"an alias moved to a new LU, the new one first", lu12,
         "local_lus:\n  - lu_name: LU3\n    lu_alias: A\n  - lu_name: LU1\n    lu_alias: C\n"
         "  - lu_name: LU2\n    lu_alias: B\n",
         false, 0},
        {"an alias moved to a new LU, the new one last", lu12,
         "local_lus:\n  - lu_name: LU1\n    lu_alias: C\n  - lu_name: LU2\n    lu_alias: B\n"
         "  - lu_name: LU3\n    lu_alias: A\n",
         false, 0},
        {"a partner's alias changed", p12,
         "partner_lus:\n  - fqplu_name: NETA.P1\n    plu_alias: Q1\n    alt_aliases: [X1]\n"
         "  - fqplu_name: NETA.P2\n",
         false, 0},
        {"an alternate alias moved, the taker first", p12,
         "partner_lus:\n  - fqplu_name: NETA.P2\n    alt_aliases: [X1]\n"
         "  - fqplu_name: NETA.P1\n",
         false, 0},
        {"an alternate alias becomes another partner's alias", p12,
         "partner_lus:\n  - fqplu_name: NETA.P2\n    plu_alias: X1\n"
         "  - fqplu_name: NETA.P1\n",
         false, 0},
        {"an alias held by an LU the file lacks, without --prune", lu12,
         "local_lus:\n  - lu_name: LU1\n    lu_alias: A\n  - lu_name: LU3\n    lu_alias: B\n",
         false, 1},
        {"an alias held by an LU the file lacks, pruned first", lu12,
         "local_lus:\n  - lu_name: LU1\n    lu_alias: A\n  - lu_name: LU3\n    lu_alias: B\n", true,
         0},
        {"a part the node refuses: no prune", lu12 + p12,
         "local_lus:\n  - lu_name: LU1\n    lu_alias: A\npartner_lus:\n"
         "  - fqplu_name: NETA.P9\n    alt_aliases: [P9]\n",
         true, 1},
        {"no node home", "", "local_lus:\n  - lu_name: LU1\n", true, 1, "none"},
        {"an unreadable node", lu12, "local_lus:\n  - lu_name: LU1\n    lu_alias: A\n", true, 1,
         "unreadable"},
    };
    // The number keeps the homes and files of the cases apart. It goes up only where the last name
    // of a case is made, so all names within one case share it.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string home = FreshHome("t" + std::to_string(n));
        if (!c.before.empty()) {
            CliResult r =
                Apply(home, Write("before" + std::to_string(n) + ".yml", c.before), false, false);
            // This has to be fatal: without its starting state a case would test something else
            // than its name says.
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        if (std::string(c.home) == "none") {
            // The home made above is dropped for a directory that exists but is empty.
            home = root_ + "/nothing" + std::to_string(n);
            fs::create_directories(home);
        } else if (std::string(c.home) == "unreadable") {
            // The damage comes after the starting state was applied, so the files to overwrite are
            // already there. Each file in the state directory with "lu" in its name is cut to one
            // line of text.
            for (const fs::directory_entry &e : fs::directory_iterator(home + "/state"))
                if (e.path().filename().string().find("lu") != std::string::npos)
                    std::ofstream(e.path(), std::ios::trunc) << "not the node's format\n";
        }
        std::string file = Write("file" + std::to_string(n++) + ".yml", c.file);
        const auto before = c.exitCode == 0 ? Lus(home) : std::map<std::string, std::string>();

        // The dry run must go first. After the real run the node would already match the file, and
        // the dry run would have nothing left to foretell.
        CliResult dry = Apply(home, file, c.prune, true);
        CliResult real = Apply(home, file, c.prune, false);
        EXPECT_EQ(dry.exitCode, c.exitCode) << dry.out << dry.err;
        EXPECT_EQ(real.exitCode, c.exitCode) << real.out << real.err;
        // No case expects a negative code, so the checks above have already failed and there is no
        // report worth parsing.
        if (dry.exitCode < 0 || real.exitCode < 0) continue;
        // Failing cases are compared too: the dry run must name the same failed and skipped items,
        // not just give the same exit status.
        EXPECT_EQ(Outcomes(dry.Json()), Outcomes(real.Json())) << dry.out << "\n" << real.out;
        if (c.exitCode != 0) continue;
        // Converged: a second run changes nothing, and the node holds the file's LUs.
        CliResult again = Apply(home, file, c.prune, false);
        EXPECT_EQ(again.exitCode, 0) << again.out;
        EXPECT_EQ(again.Json()["changed"], false) << again.out;
        // The map is not const, so an LU the node lacks yields an empty alias and fails the
        // comparison below instead of throwing.
        std::map<std::string, std::string> lus = Lus(home);
        // The report needs a name of its own: looping over a member of the temporary that Json()
        // returns would leave the loop with a dangling reference.
        const nlohmann::json report = real.Json();
        for (const nlohmann::json &i : report["local_lus"])
            EXPECT_EQ(lus[i["lu_name"]], i["lu_alias"]) << i;
        // Only the start is compared, because Lus puts alternates after the alias: for Q1 the
        // first two characters of "Q1 X1" are taken.
        for (const nlohmann::json &i : report["partner_lus"])
            EXPECT_EQ(lus[i["fqplu_name"]].substr(0, i["plu_alias"].get<std::string>().size()),
                      i["plu_alias"])
                << i;
    }
}

TEST_F(ApplyPlanTest, AChangedAliasIsShownAsADeleteAndADefine) {
    std::string home = FreshHome("h");
    // The file gives no alias, so the LU takes its own name as alias, which is why the text below
    // says "node LU1".
    ASSERT_EQ(Apply(home, Write("a.yml", "local_lus:\n  - lu_name: LU1\n"), false, false).exitCode,
              0);
    std::string file = Write("b.yml", "local_lus:\n  - lu_name: LU1\n    lu_alias: OTHER\n");
    // Run without --json to get the text report, and before the real run, which removes the
    // difference it has to show.
    CliResult dry = Run({"apply", "--home", home, file, "--dry-run"});
    EXPECT_NE(dry.out.find("would be deleted and defined anew: lu_alias (node LU1, file OTHER)"),
              std::string::npos)
        << dry.out;
    nlohmann::json r = Apply(home, file, false, false).Json();
    // The array comparison fixes the order as well: the old definition goes before the new one is
    // made.
    EXPECT_EQ(r["local_lus"][0]["steps"], nlohmann::json({"delete", "define"}));
    EXPECT_EQ(r["local_lus"][0]["changed"], true);
    EXPECT_EQ(Lus(home)["LU1"], "OTHER");
}

TEST_F(ApplyPlanTest, WhenTheNodePartFailsNoLuPartRuns) {
    ASSERT_EQ(Apply(home_,
                    Write("a.yml", "node:\n  fqcp_name: NETA.CP1\n"
                                   "local_lus:\n  - lu_name: LU1\n"),
                    false, false)
                  .exitCode,
              0);
    // Only the suffix differs from the node already started, and no restart is asked for, so the
    // node part fails. The LU list would add LU2 and, under prune, drop LU1, so any LU work done
    // in spite of that would show.
    std::string other = Write("b.yml", "node:\n  fqcp_name: NETA.CP1\n"
                                       "  domain_name_suffix: other.invalid\n"
                                       "local_lus:\n  - lu_name: LU2\n");
    for (bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "real run");
        CliResult r = Apply(home_, other, true, dryRun);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        nlohmann::json j = r.Json();
        EXPECT_EQ(j["node"]["failed"], true);
        EXPECT_EQ(j["local_lus"][0]["skipped"], true);
        EXPECT_EQ(j["local_lus"][0]["changed"], false);
        EXPECT_NE(j["local_lus"][0]["message"].get<std::string>().find("the node part failed"),
                  std::string::npos);
        EXPECT_TRUE(j["pruned"].empty());
        // LU1 still being there proves that neither the define nor the prune ran. The outer
        // parentheses keep the commas of the map type from splitting the macro's arguments.
        EXPECT_EQ(Lus(home_), (std::map<std::string, std::string>{{"LU1", "LU1"}}));
    }
}

TEST_F(ApplyPlanTest, TwoPrunesAtOnceEndInOneFilesStateAndSayWhatEachDid) {
    // Gives 25 local and 25 partner LUs whose names start with the prefix. The two files share no
    // name, so each LU left on the node tells which file made it.
    auto state = [](char prefix) {
        std::string s = "local_lus:\n";
        for (int i = 0; i < 25; i++)
            s += "  - lu_name: " + std::string(1, prefix) + std::to_string(i) + "\n";
        s += "partner_lus:\n";
        for (int i = 0; i < 25; i++)
            s += "  - fqplu_name: NETA." + std::string(1, prefix) + std::to_string(i) + "\n";
        return s;
    };
    std::string a = Write("a.yml", state('A')), b = Write("b.yml", state('B'));
    std::string aOut = root_ + "/a.json", bOut = root_ + "/b.json";
    const std::string z = ZEPHCTL_PATH;
    // The first apply runs in the background and the second in the foreground. The shell keeps the
    // second's status in s and lets wait fetch the first's, so it exits 0 only if both succeed.
    // Each report goes to its own file so that the two JSON texts can't mix. The paths are passed
    // as $1 to $5, after "sh" as $0, and so need no quoting in the script.
    CliResult both =
        RunProgram("/bin/sh",
                   {"-c",
                    "\"$1\" apply --json --prune \"$2\" >\"$3\" & "
                    "\"$1\" apply --json --prune \"$4\" >\"$5\"; s=$?; wait $! || s=1; "
                    "exit $s",
                    "sh", z, a, aOut, b, bOut},
                   {env_});
    ASSERT_EQ(both.exitCode, 0) << both.err << ReadFile(aOut) << ReadFile(bOut);
    nlohmann::json ra = nlohmann::json::parse(ReadFile(aOut));
    nlohmann::json rb = nlohmann::json::parse(ReadFile(bOut));
    // The one that ran second pruned all the first one made; the node is as its file says.
    const bool aLast = !ra["pruned"].empty();
    const nlohmann::json &first = aLast ? rb : ra, &last = aLast ? ra : rb;
    const char firstPrefix = aLast ? 'B' : 'A', lastPrefix = aLast ? 'A' : 'B';
    // The run that went first met an empty node. If the two had interleaved, both could have found
    // something to prune, and this would fail.
    EXPECT_TRUE(first["pruned"].empty()) << first["pruned"];
    std::set<std::string> pruned, made;
    for (const nlohmann::json &p : last["pruned"]) {
        EXPECT_EQ(p["deleted"], true);
        pruned.insert(p["name"]);
    }
    // Both runs must report each item as changed: with no shared names, the second can't find any
    // of its LUs already made by the first.
    for (const nlohmann::json *r : {&first, &last})
        for (const char *list : {"local_lus", "partner_lus"})
            for (const nlohmann::json &i : (*r)[list])
                EXPECT_EQ(i["changed"], true) << i;
    std::map<std::string, std::string> lus = Lus(home_);
    // 25 local and 25 partner LUs remain, and as many were pruned. The names stay distinct in the
    // set because partners carry "NETA.": A0 and NETA.A0 are two entries.
    EXPECT_EQ(lus.size(), 50u);
    EXPECT_EQ(pruned.size(), 50u);
    for (const auto &[name, alias] : lus) {
        // rfind with position 0 tests for a prefix, and 5 is the length of "NETA.", so NETA.B7
        // becomes B7 and its first character is the file's letter.
        std::string bare = name.rfind("NETA.", 0) == 0 ? name.substr(5) : name;
        EXPECT_EQ(bare[0], lastPrefix) << name;
    }
    for (const std::string &name : pruned) {
        std::string bare = name.rfind("NETA.", 0) == 0 ? name.substr(5) : name;
        EXPECT_EQ(bare[0], firstPrefix) << name;
    }
}

} // namespace
