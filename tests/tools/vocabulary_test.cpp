// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The published vocabulary is what zephctl's tables do: every field of the
// blocks as the public header lays it out, the response-file fields as the
// keyword table has them, every option one the command takes with the
// published range, and every state key one apply reads (the others
// refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "api/tool_door.h"
#include "tools/zephctl/apply/apply_state.h"
#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/vocabulary/field_table.h"
#include "tools/zephctl/vocabulary/vocabulary.h"

using namespace zephctl;
using json = nlohmann::ordered_json;

namespace {

const json &Block(const json &v, const std::string &verb) {
    for (const json &b : v["blocks"])
        if (b["verb"] == verb) return b;
    static const json none;
    ADD_FAILURE() << "no block " << verb;
    return none;
}

const json *Field(const json &block, const std::string &name) {
    for (const json &f : block["fields"])
        if (f["name"] == name) return &f;
    return nullptr;
}

// The field table's fields, an alternate alias standing for its list.
std::vector<std::pair<std::string, size_t>> TableFields(const std::vector<FieldInfo> &fields) {
    std::vector<std::pair<std::string, size_t>> out;
    for (const FieldInfo &f : fields) {
        if (f.name.rfind("alt_alias[", 0) == 0) {
            if (f.name == "alt_alias[0]") out.emplace_back("alt_alias", f.width);
            continue;
        }
        out.emplace_back(f.name, f.width);
    }
    return out;
}

// A value apply takes for the field, of its kind, at the top of its range.
json SampleValue(const json &f) {
    const std::string kind = f["kind"];
    if (kind == "number") return f["max"];
    if (kind == "address") return f.contains("mask") ? json("/24") : json("10.1.200.37");
    if (kind == "name") return f["width"] == 17 ? json("NETA.LU1") : json("LU1");
    return std::string(f["width"].get<size_t>(), 'A');
}

// The command line of a block's command, built as main builds it.
struct Commands {
    CLI::App app{"zephctl"};
    Context ctx;
    Commands() {
        AddStartCommand(app, ctx);
        AddDefineLocalLuCommand(app, ctx);
        AddDefinePartnerLuCommand(app, ctx);
    }
    // Parses "command args" afresh; "" when it is taken, else CLI11's reason.
    std::string Parse(const std::string &command, std::vector<std::string> args) {
        Commands fresh;
        args.insert(args.begin(), command);
        std::reverse(args.begin(), args.end());
        try {
            fresh.app.parse(args);
        } catch (const CLI::ParseError &e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST(Vocabulary, EachBlockIsItsFieldTable) {
    const json v = VocabularyJson();
    const std::pair<const char *, std::vector<FieldInfo>> tables[] = {
        {"START_ZEPH", StartZephFields()},
        {"DEFINE_LOCAL_LU_ZEPH", DefineLocalLuFields()},
        {"DEFINE_PARTNER_LU", DefinePartnerLuFields(1)},
    };
    ASSERT_EQ(v["blocks"].size(), std::size(tables));
    for (const auto &[verb, fields] : tables) {
        SCOPED_TRACE(verb);
        std::vector<std::pair<std::string, size_t>> published;
        for (const json &f : Block(v, verb)["fields"])
            published.emplace_back(f["name"], f["width"]);
        EXPECT_EQ(published, TableFields(fields));
    }
}

TEST(Vocabulary, TheResponseFileFieldsAreTheKeywordTables) {
    const json start = Block(VocabularyJson(), "START_ZEPH");
    size_t count = 0;
    const START_FIELD *rows = StartRequestFields(&count);
    ASSERT_GT(count, 0u);
    for (const START_FIELD &row : std::span(rows, count)) {
        SCOPED_TRACE(row.name);
        const json *f = Field(start, row.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ((*f)["width"], row.width);
        const char *kind = row.kind == START_FIELD_FQ_NAME ? "name"
                           : row.kind == START_FIELD_TIMER ? "number"
                                                           : "text";
        EXPECT_EQ((*f)["kind"], kind);
        if (row.kind == START_FIELD_TIMER) {
            EXPECT_EQ((*f)["default"], row.defaultValue);
            EXPECT_EQ((*f)["max"], 65535);
        }
    }
    EXPECT_EQ((*Field(start, "domain_name_suffix"))["default"], DefaultDomainSuffix());
}

// Every published option is the command's, and takes exactly the
// published range: the top of it, not one more.
TEST(Vocabulary, EveryOptionIsTheCommandsWithThePublishedRange) {
    Commands c;
    const std::map<std::string, std::vector<std::string>> required = {
        {"start", {"--fqcp-name", "NETA.CP1"}},
        {"define-local-lu", {"--lu-name", "LU1"}},
        {"define-partner-lu", {"--fqplu-name", "NETA.LU1"}},
    };
    // Held: a range-for over a part of the temporary would read freed memory.
    const json vocabulary = VocabularyJson();
    for (const json &b : vocabulary["blocks"]) {
        const std::string command = b["command"];
        SCOPED_TRACE(command);
        const CLI::App *cmd = c.app.get_subcommand(command);
        std::set<std::string> published;
        for (const json &f : b["fields"]) {
            if (f["option"].is_null()) continue;
            const std::string option = f["option"];
            SCOPED_TRACE(option);
            published.insert(option);
            EXPECT_NO_THROW(cmd->get_option(option));
            if (f["kind"] != "number") continue;
            std::vector<std::string> args = required.at(command);
            args.insert(args.end(), {option, std::to_string(f["max"].get<uint64_t>())});
            EXPECT_EQ(c.Parse(command, args), "");
            args.back() = std::to_string(f["max"].get<uint64_t>() + 1);
            EXPECT_NE(c.Parse(command, args), "");
        }
        // And the command fills no field the vocabulary leaves out.
        for (const CLI::Option *o : cmd->get_options()) {
            if (o->get_lnames().empty()) continue;
            const std::string name = "--" + o->get_lnames().front();
            if (name == "--help" || name == "--json" || name == "--dry-run" || name == "--restart")
                continue;
            EXPECT_TRUE(published.count(name)) << name << " of " << command << " is not published";
        }
    }
}

// A state file that gives every published state key a value apply takes:
// accepted, each value in its block; a field without a state key, given
// in a file, refused; a required field left out, refused.
TEST(Vocabulary, TheStateKeysAreTheOnesApplyReads) {
    const json v = VocabularyJson();
    json file = json::object();
    for (const json &b : v["blocks"]) {
        json item = json::object();
        for (const json &f : b["fields"]) {
            if (f["state_key"].is_null()) continue;
            json value = SampleValue(f);
            item[f["state_key"].get<std::string>()] =
                f["name"] == "alt_alias" ? json::array({value, "ALT2"}) : value;
        }
        const std::string where = b["state_key"];
        file[where] = where == "node" ? item : json::array({item});
    }
    std::set<std::string> keys;
    for (const json &k : v["state_file"]["keys"])
        keys.insert(k["name"]);
    EXPECT_EQ(keys, (std::set<std::string>{"node", "node.restart_on_change", "local_lus",
                                           "partner_lus", "partner_lus.alt_aliases"}));
    file["node"]["restart_on_change"] = true;

    ApplyState state;
    std::vector<ApplyProblem> problems;
    ASSERT_TRUE(CheckApplyText("state.json", file.dump(), "", &state, &problems))
        << (problems.empty() ? "" : problems[0].Text());
    EXPECT_TRUE(state.restartOnChange);
    ASSERT_EQ(state.locals.size(), 1u);
    ASSERT_EQ(state.partners.size(), 1u);
    const std::vector<unsigned char> start = state.node.Block();
    EXPECT_EQ(FieldText(*FindField(*state.node.fields, "conwait_secs"), start.data()), "65535");
    const std::vector<unsigned char> partner = state.partners[0].Block();
    EXPECT_EQ(FieldText(*FindField(*state.partners[0].fields, "alt_alias[1]"), partner.data()),
              "ALT2");

    for (const json &b : v["blocks"]) {
        const std::string where = b["state_key"];
        for (const json &f : b["fields"]) {
            if (f["name"] == "alt_alias") continue; // its count is the list's
            json changed = file;
            json &item = where == "node" ? changed["node"] : changed[where][0];
            const std::string name = f["name"];
            if (f["state_key"].is_null())
                item[name] = f["kind"] == "number" ? json(1) : json("K");
            else if (f["required"])
                item.erase(name);
            else
                continue;
            SCOPED_TRACE(where + "." + name);
            problems.clear();
            ApplyState refused;
            EXPECT_FALSE(CheckApplyText("state.json", changed.dump(), "", &refused, &problems));
        }
    }
}

namespace {

// The manual page, a section (".SS start") by its title.
std::map<std::string, std::vector<std::string>> ManualSections() {
    std::ifstream in(std::string(ZEPH_SOURCE_DIR) + "/docs/zephctl.1");
    std::map<std::string, std::vector<std::string>> sections;
    std::string line, title;
    while (std::getline(in, line)) {
        std::string plain;
        for (size_t i = 0; i < line.size(); i++)
            if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-')) plain += line[i];
        if (plain.rfind(".SH", 0) == 0) title = plain.substr(4);
        if (plain.rfind(".SS", 0) == 0) title = plain.substr(4);
        sections[title].push_back(plain);
    }
    return sections;
}

// The long options a section lists as its entries (the lines a .TP or .TQ
// opens).
std::set<std::string> ManualOptions(const std::vector<std::string> &lines) {
    std::set<std::string> options;
    for (size_t i = 1; i < lines.size(); i++) {
        if (lines[i - 1] != ".TP" && lines[i - 1] != ".TQ") continue;
        const std::string &l = lines[i];
        for (size_t at = l.find("--"); at != std::string::npos; at = l.find("--", at + 2)) {
            size_t end = at + 2;
            while (end < l.size() && (islower((unsigned char)l[end]) || l[end] == '-'))
                end++;
            if (end > at + 2) options.insert(l.substr(at, end - at));
        }
    }
    return options;
}

} // namespace

// zephctl(1) lists, for each block's command, exactly the options the
// command has: the vocabulary's and its own flags (the key among the
// options of every verb); and its FILE FORMAT names every state key.
TEST(Vocabulary, TheManualListsEveryOptionAndStateKey) {
    const auto sections = ManualSections();
    ASSERT_TRUE(sections.count("start")) << "docs/zephctl.1 not read";
    Commands c;
    const json v = VocabularyJson();
    for (const json &b : v["blocks"]) {
        const std::string command = b["command"];
        SCOPED_TRACE(command);
        std::set<std::string> want;
        for (const CLI::Option *o : c.app.get_subcommand(command)->get_options()) {
            const std::string name = o->get_name(false, false);
            if (name != "--help" && name != "--json" && name != "--key") want.insert(name);
        }
        EXPECT_EQ(ManualOptions(sections.at(command)), want);
    }
    EXPECT_EQ(ManualOptions(sections.at("Options of every verb")), std::set<std::string>{"--key"});

    std::string format;
    for (const std::string &l : sections.at("FILE FORMAT"))
        format += l + "\n";
    for (const json &b : v["blocks"]) {
        for (const json &f : b["fields"]) {
            if (f["state_key"].is_null()) continue;
            EXPECT_NE(format.find(f["state_key"].get<std::string>()), std::string::npos)
                << f["state_key"] << " of " << b["state_key"];
        }
    }
    for (const json &k : v["state_file"]["keys"]) {
        const std::string name = k["name"];
        EXPECT_NE(format.find(name.substr(name.find('.') + 1)), std::string::npos) << name;
    }
}
