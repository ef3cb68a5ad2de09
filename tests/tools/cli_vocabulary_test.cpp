// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl vocabulary: the published form the console and the Ansible
// modules read (its keys are a contract), and its table.
#include <set>
#include <string>

#include "tests/tools/cli_run.h"

namespace {

// Checks the vocabulary in both its forms: the JSON one key by key, and the table against the
// JSON. Keys reduces an object to the set of its key names, which the first test compares whole,
// so an added key fails just as a missing one does. The second test takes the verbs and fields
// from the JSON and looks for each in the table's text, so a new field needs no change there.
std::set<std::string> Keys(const nlohmann::json &j) {
    std::set<std::string> keys;
    for (const auto &[k, v] : j.items())
        keys.insert(k);
    return keys;
}

} // namespace

TEST(CliVocabulary, TheJsonFormHasThePublishedKeys) {
    CliResult r = RunZephctl({"--json", "vocabulary"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json v = r.Json();
    EXPECT_EQ(Keys(v), (std::set<std::string>{"vocabulary", "blocks", "state_file"}));
    EXPECT_EQ(v["vocabulary"], 1);
    std::set<std::string> verbs;
    for (const nlohmann::json &b : v["blocks"]) {
        SCOPED_TRACE(b.dump());
        verbs.insert(b["verb"]);
        EXPECT_EQ(Keys(b), (std::set<std::string>{"verb", "command", "state_key", "fields"}));
        for (const nlohmann::json &f : b["fields"]) {
            SCOPED_TRACE(f.dump());
            // The nine keys every field has. The kind and the mask flag add to them: a number
            // field must have eleven, with min and max.
            std::set<std::string> want = {"name",      "kind",         "width",
                                          "default",   "default_text", "option",
                                          "state_key", "required",     "help"};
            const std::string kind = f["kind"];
            EXPECT_TRUE(
                std::set<std::string>({"name", "text", "number", "address", "secret"}).count(kind));
            if (kind == "number") want.insert({"min", "max"});
            // The mask key is left out where it does not apply, never written as false, and only
            // an address may carry it.
            if (f.contains("mask")) {
                EXPECT_EQ(kind, "address");
                EXPECT_EQ(f["mask"], true);
                want.insert("mask");
            }
            EXPECT_EQ(Keys(f), want);
            EXPECT_TRUE(f["width"].is_number_unsigned());
            EXPECT_TRUE(f["default"].is_null() || f["default"].is_number() ||
                        f["default"].is_string());
            EXPECT_TRUE(f["default_text"].is_null() || f["default_text"].is_string());
            // rfind from position 0 matches only at the start, so this asks for a leading "--".
            EXPECT_TRUE(f["option"].is_null() ||
                        f["option"].get<std::string>().rfind("--", 0) == 0);
            EXPECT_TRUE(f["required"].is_boolean());
            const std::string help = f["help"];
            EXPECT_FALSE(help.empty());
            // The help must fit on one line.
            EXPECT_EQ(help.find('\n'), std::string::npos);
        }
    }
    // Compared as sets, so the order of the blocks is free.
    EXPECT_EQ(verbs,
              (std::set<std::string>{"START_ZEPH", "DEFINE_LOCAL_LU_ZEPH", "DEFINE_PARTNER_LU"}));
    for (const nlohmann::json &k : v["state_file"]["keys"])
        EXPECT_EQ(Keys(k), (std::set<std::string>{"name", "kind", "help"})) << k.dump();
}

TEST(CliVocabulary, TheTableNamesEveryField) {
    CliResult j = RunZephctl({"--json", "vocabulary"});
    CliResult r = RunZephctl({"vocabulary"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Held: a range-for over a part of the temporary would read freed memory.
    const nlohmann::json vocabulary = j.Json();
    for (const nlohmann::json &b : vocabulary["blocks"]) {
        EXPECT_NE(r.out.find(b["verb"].get<std::string>() + ": zephctl " +
                             b["command"].get<std::string>()),
                  std::string::npos);
        // The two blanks before the name and the one after it keep a field from being found inside
        // a longer name.
        for (const nlohmann::json &f : b["fields"])
            EXPECT_NE(r.out.find("  " + f["name"].get<std::string>() + " "), std::string::npos)
                << f["name"];
    }
}
