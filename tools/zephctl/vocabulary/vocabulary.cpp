// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The vocabulary, walked from the blocks' field lists and their rows.
#include "tools/zephctl/vocabulary/vocabulary.h"

#include <stdexcept>

#include "tools/zephctl/vocabulary/block_words.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// Joins the blocks' field lists with their option rows into one JSON description, and renders that
// as a text table. VocabularyJson walks the blocks, leaves out the repeated alternate aliases and
// has FieldJson describe the remaining fields, then adds the keys from StateFileKeys.
// VocabularyLines reads only the finished JSON, so a key renamed in the one must be renamed in the
// other. A field without a row, unless it is the key, raises std::logic_error and neither form is
// produced.
const char *KindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Ebcdic:
        return "name";
    case FieldKind::Ascii:
        return "text";
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
        return "number";
    case FieldKind::Ipv4:
        return "address";
    case FieldKind::Secret:
        break;
    }
    return "secret";
}

// Must name the same kinds that KindName calls "number", since these are the ones published with a
// range.
bool IsNumber(const FieldInfo &f) {
    return f.kind == FieldKind::U8 || f.kind == FieldKind::U16 || f.kind == FieldKind::U32;
}

// "--fqcp-name" of "-n,--fqcp-name".
std::string LongOption(const char *option) {
    const std::string o = option;
    const size_t at = o.find("--");
    // In "-n,--fqcp-name" the long form starts at 3 and no comma follows; npos minus 3 is still
    // past the end, so substr takes the rest. An option with no long form is returned whole.
    return at == std::string::npos ? o : o.substr(at, o.find(',', at) - at);
}

// A field as published: an alternate alias's stands for its list.
bool Published(const FieldInfo &f) {
    // rfind from position 0 tests the prefix only. alt_alias[0] is kept, alt_alias[1] and later
    // ones are dropped, and other names pass.
    return f.name.rfind("alt_alias[", 0) != 0 || f.name == "alt_alias[0]";
}

nlohmann::ordered_json OrNull(const std::string &s) {
    return s.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s);
}

// Describes the field itself, unlike the overload in field_table.h, which shows the value a block
// holds.
nlohmann::ordered_json FieldJson(const BlockWords &w, const FieldInfo &f) {
    const OptionRow *row = RowOfField(w, f.name);
    const bool key = f.kind == FieldKind::Secret;
    // Every field has its words; one without is zephctl's own fault (main).
    if (!row && !key) throw std::logic_error("no words for the field " + f.name + " of " + w.verb);
    // ordered_json keeps insertion order, so the order of these assignments is the order in the
    // output.
    nlohmann::ordered_json j;
    j["name"] = row ? row->field : f.name;
    j["kind"] = KindName(f.kind);
    j["width"] = f.width;
    if (IsNumber(f)) {
        // Present for numbers only; VocabularyLines takes the presence of "max" as the sign that
        // there is a range to show.
        j["min"] = 0;
        j["max"] = FieldMax(f);
    }
    if (IsMaskField(f)) j["mask"] = true;
    j["default"] = row ? row->fill : nullptr;
    j["default_text"] = OrNull(row ? row->defaultText : "");
    // The key is tested first because it may have no row, and row must not be followed then.
    j["option"] = OrNull(key ? keyOption : row->option ? LongOption(row->option) : "");
    j["state_key"] = OrNull(StateKeyOf(f));
    j["required"] = row && row->shape == OptionShape::Name;
    j["help"] = key ? keyHelp : row->help;
    return j;
}

std::string Pad(const std::string &s, size_t width) {
    // Text that fills its column still gets one space, so neighbouring columns shift but never run
    // together.
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string Text(const nlohmann::ordered_json &v) {
    if (v.is_null()) return "-";
    // dump would put quotes around a string, so strings are taken out directly; dump serves the
    // numbers.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

} // namespace

const std::vector<StateFileKey> &StateFileKeys() {
    static const std::vector<StateFileKey> keys = {
        {"node", "block", "START_ZEPH, its fields by name; absent: the node is not started"},
        {"node.restart_on_change", "bool",
         "true: a node that runs another configuration is stopped and started with this one "
         "(start --restart); absent: false"},
        {"local_lus", "list", "DEFINE_LOCAL_LU_ZEPH blocks, one local LU each, fields by name"},
        {"partner_lus", "list", "DEFINE_PARTNER_LU blocks, one partner LU each, fields by name"},
        {"partner_lus.alt_aliases", "list",
         "A partner LU's alternate aliases, up to 8 bytes each, at most 255"},
    };
    return keys;
}

nlohmann::ordered_json VocabularyJson() {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    // The list holds its own BlockWords until the loop ends, so w and its fields can be used by
    // reference. Its order is the order of the published blocks.
    for (const BlockWords &w : {StartWords(), LocalLuWords(), PartnerLuWords()}) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::array();
        for (const FieldInfo &f : w.fields)
            if (Published(f)) fields.push_back(FieldJson(w, f));
        blocks.push_back({{"verb", w.verb},
                          {"command", w.command},
                          {"state_key", w.stateKey},
                          {"fields", fields}});
    }
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (const StateFileKey &k : StateFileKeys())
        keys.push_back({{"name", k.name}, {"kind", k.kind}, {"help", k.help}});
    // The double braces around "keys" make an object with one member; a single pair would become a
    // two-element array.
    return {
        {"vocabulary", vocabularyVersion}, {"blocks", blocks}, {"state_file", {{"keys", keys}}}};
}

std::vector<std::string> VocabularyLines() {
    // Since v is const, operator[] cannot add a missing key and must not be given one. The
    // optional "max" and "mask" are therefore asked for with contains.
    const nlohmann::ordered_json v = VocabularyJson();
    std::vector<std::string> lines;
    for (const auto &b : v["blocks"]) {
        if (!lines.empty()) lines.push_back("");
        lines.push_back(b["verb"].get<std::string>() + ": zephctl " +
                        b["command"].get<std::string>() + ", in a state file " +
                        b["state_key"].get<std::string>());
        lines.push_back("  " + Pad("FIELD", 27) + Pad("KIND", 8) + Pad("WIDTH", 6) +
                        Pad("RANGE", 13) + Pad("OPTION", 29) + Pad("STATE KEY", 27) + "EMPTY");
        for (const auto &f : b["fields"]) {
            std::string range = f.contains("max") ? Text(f["min"]) + "-" + Text(f["max"]) : "";
            // Replaces the range text, because a mask is given in one of these two forms.
            if (f.contains("mask")) range = "dotted or /N";
            std::string name = f["name"].get<std::string>() + (f["required"] ? " *" : "");
            // The last column is not padded, and a null default is left blank there instead of
            // shown as "-".
            lines.push_back("  " + Pad(name, 27) + Pad(Text(f["kind"]), 8) +
                            Pad(Text(f["width"]), 6) + Pad(range, 13) + Pad(Text(f["option"]), 29) +
                            Pad(Text(f["state_key"]), 27) +
                            (f["default_text"].is_null() ? "" : Text(f["default_text"])));
        }
    }
    lines.push_back("");
    lines.push_back("* required. A state file's keys besides the fields:");
    for (const auto &k : v["state_file"]["keys"])
        lines.push_back("  " + Pad(Text(k["name"]), 27) + Pad(Text(k["kind"]), 8) +
                        Text(k["help"]));
    return lines;
}

} // namespace zephctl
