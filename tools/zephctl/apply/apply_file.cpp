// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Reading a state file. JSON is checked by nlohmann-json, which names the
// line of a syntax error; then both forms are read into one small tree from
// yaml-cpp's events (JSON is YAML's flow style; state_tree.h), whose nodes
// know their lines, so that every message names the file, the line and the
// key.
#include "tools/zephctl/apply/apply_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "api/ZEPHAPI.h"
#include "api/tool_door.h"
#include "base/regular_file.h"
#include "tools/zephctl/apply/apply_fields.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/vocabulary/block_words.h"
#include "tools/zephctl/cli/command_words.h"
#include "tools/zephctl/apply/state_tree.h"

namespace zephctl {

namespace {

// A state file is a few kilobytes; this bounds what a wrong file costs.
const size_t maxStateFileBytes = 16u << 20;

// No state file nests deeper than a few levels; deeper text is refused
// before any tree is built from it.
const int maxNesting = 64;

// The problems named before the check gives up.
const size_t maxProblems = 100;

// Node and Partner add these two to the known names by hand and take them in the callback they
// give Fields, ahead of the lookup among the block's fields.
const char *const restartKey = stateRestartKey;
const char *const altAliasesKey = stateAltAliasesKey;

// The fields a part of the file gives by their own name: the block's, less
// the key (never from a file) and what the file says otherwise (the
// alternate aliases, block_words.h).
std::vector<FieldInfo> Settable(const std::vector<FieldInfo> &fields) {
    std::vector<FieldInfo> out;
    // A field whose key in the file differs from its own name drops out here, so Fields refuses it
    // when it is given by the field name.
    for (const FieldInfo &f : fields)
        if (StateKeyOf(f) == f.name) out.push_back(f);
    return out;
}

std::vector<std::string> Names(const std::vector<FieldInfo> &fields) {
    std::vector<std::string> names;
    for (const FieldInfo &f : fields)
        names.push_back(f.name);
    return names;
}

bool ReadAll(int fd, std::string *text, std::string *why) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A signal that came before any byte is no failure: read again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return *why = strerror(errno), false;
        if (n == 0) return true;
        text->append(buf, (size_t)n);
        // Tested after each read, so the text passes the bound by at most one buffer before it is
        // refused, and an endless stream on standard input stops here too. Exactly 16 MiB is still
        // accepted.
        if (text->size() > maxStateFileBytes)
            return *why = "larger than " + std::to_string(maxStateFileBytes >> 20) + " MiB", false;
    }
}

bool ReadStateText(const std::string &path, std::string *text, std::string *why) {
    // Standard input may be a pipe, so no regular file is asked for, and descriptor 0 is not
    // closed here.
    if (path == "-") return ReadAll(0, text, why);
    // A FIFO in its place must not hold zephctl up. The file is the user's
    // own, named on the command line: a link to it is followed.
    int fd = OpenRegularFile(path.c_str(), O_RDONLY, 0, REGULAR_FILE_FOLLOW_LINK);
    if (fd < 0) return *why = errno == EINVAL ? "not a regular file" : strerror(errno), false;
    bool ok = ReadAll(fd, text, why);
    // A read failure is already put into words in why, so it does not matter if close changes
    // errno.
    close(fd);
    return ok;
}

bool EndsWith(const std::string &s, const char *tail) {
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool LooksLikeJson(const std::string &path, const std::string &text) {
    // The name decides before the content: a .yaml file that opens with a brace skips the JSON
    // check. Without a known ending, as for "-", a brace as the first character after blanks means
    // JSON; empty text or a leading square bracket goes to YAML.
    if (EndsWith(path, ".json")) return true;
    if (EndsWith(path, ".yml") || EndsWith(path, ".yaml")) return false;
    size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{';
}

int LineAt(const std::string &text, size_t byte) {
    byte = std::min(byte, text.size());
    return 1 + (int)std::count(text.begin(), text.begin() + (long)byte, '\n');
}

// Checks JSON with its own parser, which names the line of a syntax error,
// without building a tree, and bounds the nesting.
class JsonCheck : public nlohmann::json::json_sax_t {
  public:
    std::string problem;
    // Set by parse_error alone; a nesting problem gets its place from DeepestOpening instead.
    size_t problemByte = 0;

    // Returning true tells the parser to go on. Whether a value suits its key is left to Walker.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return Deeper(); }
    bool key(string_t &) override { return true; }
    // Each end undoes its start, so depth_ counts the levels open now and not the brackets seen in
    // all.
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return Deeper(); }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t byte, const std::string &,
                     const nlohmann::json::exception &e) override {
        std::string msg = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        size_t colon = msg.find(": ");
        // Only what follows the first colon is kept, since ApplyProblem names the line itself; a
        // message without one is kept whole.
        problem = "not valid JSON: " + (colon == std::string::npos ? msg : msg.substr(colon + 2));
        // byte counts the characters read, so the last of them is at byte - 1. Zero stays zero
        // instead of wrapping round to a huge offset.
        problemByte = byte ? byte - 1 : 0;
        return false;
    }

  private:
    int depth_ = 0;
    bool Deeper() {
        // Level 64 passes and level 65 ends the parse, because false from a start callback stops
        // the parser.
        if (++depth_ <= maxNesting) return true;
        problem = "nested too deeply: more than " + std::to_string(maxNesting) +
                  " levels of objects and arrays (a state file needs four)";
        return false;
    }
};

// The line of the first bracket past maxNesting levels, for the message.
size_t DeepestOpening(const std::string &text) {
    // The start callbacks are given no position, so the text is scanned again with the same count
    // of open levels.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // Brackets inside a string must not count. A backslash skips the character after it, so
        // that an escaped quote does not end the string.
        if (inString) {
            if (c == '\\')
                i++;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxNesting) return i;
        } else if (c == '}' || c == ']') {
            depth--;
        }
    }
    return 0;
}

bool CheckJsonText(const ApplyState &state, const std::string &text,
                   std::vector<ApplyProblem> *problems) {
    JsonCheck check;
    if (nlohmann::json::sax_parse(text, &check)) return true;
    size_t byte = check.problemByte;
    if (check.problem.empty()) check.problem = "not valid JSON";
    if (check.problem.rfind("nested", 0) == 0) byte = DeepestOpening(text);
    problems->push_back({state.file, LineAt(text, byte), "", check.problem});
    return false;
}

// Walks the tree, collecting every problem, filling the state.
class Walker {
  public:
    Walker(ApplyState *state, std::vector<ApplyProblem> *problems, const std::string &key)
        : state_(state), problems_(problems), key_(key) {}

    void Top(const StateNode &root) {
        if (!root.IsMap()) {
            Problem(Line(root, 1), "",
                    "the file must hold a mapping of node, local_lus and "
                    "partner_lus (it holds " +
                        What(root) + ")");
            return;
        }
        std::set<std::string> seen;
        for (size_t i = 0; i < root.size() && !Full(); i++) {
            const StateNode &key = root.Key(i), &value = root.Value(i);
            std::string k = KeyText(key);
            int line = Line(key, 1);
            // The first use of a key stands: a repeat is reported and its value is not walked.
            if (!seen.insert(k).second) {
                Problem(line, k, "the key is given twice");
                continue;
            }
            if (k == "node")
                Node(value, line);
            else if (k == "local_lus")
                List(value, k, line, false);
            else if (k == "partner_lus")
                List(value, k, line, true);
            else
                Unknown(line, k, k, {"node", "local_lus", "partner_lus"});
        }
    }

  private:
    ApplyState *state_;
    std::vector<ApplyProblem> *problems_;
    // A reference, not a copy: the string must outlive the Walker, as must the state and the list
    // of problems.
    const std::string &key_;

    void Problem(int line, const std::string &key, const std::string &message) {
        // Starting from an empty list, the hundredth problem also brings the closing line, which
        // makes 101 entries. Later calls return here, so the closing line is added once.
        if (Full()) return;
        problems_->push_back({state_->file, line, key, message});
        if (Full())
            problems_->push_back(
                {state_->file, 0, "",
                 "and more: the check stops after " + std::to_string(maxProblems) + " problems"});
    }
    // Enough is said: a file of a million wrong items (or of aliases to a
    // wrong item) is not walked to its end.
    bool Full() const { return problems_->size() >= maxProblems; }

    // A node without a line of its own is reported at the line of what holds it.
    static int Line(const StateNode &n, int fallback) { return n.line > 0 ? n.line : fallback; }

    static std::string KeyText(const StateNode &k) {
        return k.IsScalar() ? std::string(k.text) : "(a " + What(k) + " as a key)";
    }

    static std::string What(const StateNode &n) {
        switch (n.kind) {
        case StateNode::Kind::Map:
            return "a mapping";
        case StateNode::Kind::Sequence:
            return "a list";
        case StateNode::Kind::Scalar:
            return "the value '" + Printable(std::string(n.text)) + "'";
        default:
            return "nothing";
        }
    }

    void Unknown(int line, const std::string &path, const std::string &key,
                 const std::vector<std::string> &known) {
        std::string near = NearestName(key, known);
        std::string list;
        for (const std::string &k : known)
            list += (list.empty() ? "" : ", ") + k;
        Problem(line, path,
                "unknown key" + (near.empty() ? "" : "; did you mean '" + near + "'?") +
                    " (the keys here: " + list + ")");
    }

    // A part of the file and its verb's block (block): zeroed, the opcode
    // and the key (the command line's, never the file's) set.
    ApplyItem NewItem(const char *part, uint32_t index, int line, const char *verb, int table,
                      size_t size, uint16_t opcode, std::vector<unsigned char> *block) {
        ApplyItem item;
        item.part = part;
        item.index = index;
        item.line = line;
        // Points into the state's tables and is no copy, so LUs of one shape share a list, and the
        // item's fields can be used only while those tables live.
        item.fields = &Table(table);
        item.verb = verb;
        // Fields the file leaves out stay zero in the block the verb gets.
        block->assign(size, 0);
        auto *h = reinterpret_cast<ZEPH_HDR *>(block->data());
        h->opcode = opcode;
        PutAscii(h->key, sizeof h->key, key_);
        return item;
    }

    // The item's keys and its block are read: what stays of it.
    static void Done(ApplyItem &item, const std::vector<unsigned char> &block) {
        // Must come after the last write into block: the item keeps the packed copy alone, and a
        // later change to block would not reach it.
        item.packed = PackBlock(block);
        item.keyLines.shrink_to_fit();
    }

    // The field list of a block, made once: -2 the node's, -1 a local LU's,
    // n a partner LU's with n alternate aliases.
    const std::vector<FieldInfo> &Table(int table) {
        // A file with 5000 partner LUs that have no alternate aliases makes table 0 once and finds
        // it 4999 times.
        auto it = state_->fieldTables.find(table);
        if (it != state_->fieldTables.end()) return it->second;
        return state_->fieldTables[table] = table == -2   ? StartZephFields()
                                            : table == -1 ? DefineLocalLuFields()
                                                          : DefinePartnerLuFields((unsigned)table);
    }

    void Node(const StateNode &n, int line) {
        // Set as soon as the key is there, so a node part with wrong contents still counts as
        // given.
        state_->hasNode = true;
        std::vector<unsigned char> block;
        state_->node =
            NewItem("node", 0, line, "START_ZEPH", -2, sizeof(START_ZEPH), OP_START_ZEPH, &block);
        // A reference to the item inside the state, so what is filled in below needs no push_back
        // as the LUs do.
        ApplyItem &item = state_->node;
        std::vector<FieldInfo> fields = Settable(*item.fields);
        std::vector<std::string> known = Names(fields);
        known.push_back(restartKey);
        Fields(n, item, block, fields, known,
               [&](const std::string &k, const StateNode &v, int kl) {
                   // False sends the key on to the lookup among the block's fields. The restart
                   // key gives true even with a wrong value: its problem is named here, and it
                   // must not be called unknown as well.
                   if (k != restartKey) return false;
                   ScalarValue s;
                   // A quoted "true" is a string and is refused; restartOnChange then keeps the
                   // value it had.
                   if (!Scalar(v, &s) || !ParseBool(s, &state_->restartOnChange))
                       Problem(kl, "node." + k, "not true or false (it is " + What(v) + ")");
                   return true;
               });
        Done(item, block);
        // Has tells whether the key was given, not whether its value was accepted, so a wrong
        // fqcp_name draws its own message and not this one too.
        if (!item.Has("fqcp_name"))
            Problem(line, "node.fqcp_name",
                    "missing: the node needs its control-point name (for example NETA.CP***)");
    }

    void List(const StateNode &n, const std::string &k, int line, bool partner) {
        if (n.IsNull()) return; // "local_lus:" with nothing: none
        if (!n.IsSequence()) {
            Problem(line, k, "not a list of LUs (it is " + What(n) + ")");
            return;
        }
        (partner ? state_->partners : state_->locals).reserve(n.size());
        // The index counts from 0, so the third partner LU appears as partner_lus[2] in messages.
        // Once the list of problems is full, the rest of the items are not read.
        for (size_t i = 0; i < n.size() && !Full(); i++) {
            if (partner)
                Partner(n[i], (uint32_t)i, Line(n[i], line));
            else
                Local(n[i], (uint32_t)i, Line(n[i], line));
        }
    }

    void Local(const StateNode &n, uint32_t index, int line) {
        std::vector<unsigned char> block;
        ApplyItem item = NewItem("local_lus", index, line, "DEFINE_LOCAL_LU_ZEPH", -1,
                                 sizeof(DEFINE_LOCAL_LU_ZEPH), OP_DEFINE_LOCAL_LU_ZEPH, &block);
        std::vector<FieldInfo> fields = Settable(*item.fields);
        // No callback: a local LU takes nothing beyond its block's fields.
        Fields(n, item, block, fields, Names(fields), nullptr);
        Done(item, block);
        // An item that is no mapping has been reported by Fields already, so a missing name is
        // told for mappings only.
        if (n.IsMap() && !item.Has("lu_name"))
            Problem(line, item.Where() + ".lu_name", "missing: every local LU needs its lu_name");
        // A wrong item is kept as well, so its place in locals equals its index in the file.
        state_->locals.push_back(std::move(item));
    }

    void Partner(const StateNode &n, uint32_t index, int line) {
        const std::string where = "partner_lus[" + std::to_string(index) + "]";
        // The alternate aliases fix where the overlay lies: read them first.
        std::vector<std::string> alt;
        int altLine = line;
        if (n.IsMap())
            for (size_t i = 0; i < n.size(); i++)
                if (KeyText(n.Key(i)) == altAliasesKey) {
                    altLine = Line(n.Key(i), line);
                    AltAliases(n.Value(i), where + "." + altAliasesKey, altLine, &alt);
                }
        // Zero when the list is missing, null, not a list or too long; the item then gets the
        // block and the field table of a partner LU without alternate aliases.
        const unsigned count = (unsigned)alt.size();
        std::vector<unsigned char> block;
        ApplyItem item = NewItem("partner_lus", index, line, "DEFINE_PARTNER_LU", (int)count,
                                 DEFINE_PARTNER_LU_SIZE(count), OP_DEFINE_PARTNER_LU, &block);
        unsigned char *raw = block.data();
        auto *b = reinterpret_cast<DEFINE_PARTNER_LU *>(raw);
        // Has to agree with the count the block was sized for. With 2 aliases, the first lies
        // right after the DEFINE_PARTNER_LU structure and the second one alias length further on.
        b->num_of_alt_aliases = (unsigned char)count;
        for (unsigned i = 0; i < count; i++)
            PutAscii(raw + sizeof(DEFINE_PARTNER_LU) + DEFINE_PARTNER_LU_ALIAS_LEN * i,
                     DEFINE_PARTNER_LU_ALIAS_LEN, alt[i]);
        std::vector<FieldInfo> fields = Settable(*item.fields);
        std::vector<std::string> known = Names(fields);
        known.push_back(altAliasesKey);
        Fields(n, item, block, fields, known, [](const std::string &k, const StateNode &, int) {
            // True keeps Fields from reporting the key as unknown, since it has no entry in the
            // Settable list.
            return k == altAliasesKey; // read above
        });
        Done(item, block);
        if (n.IsMap() && !item.Has("fqplu_name"))
            Problem(line, where + ".fqplu_name", "missing: every partner LU needs its fqplu_name");
        state_->partners.push_back(std::move(item));
    }

    void AltAliases(const StateNode &n, const std::string &path, int line,
                    std::vector<std::string> *out) {
        if (n.IsNull()) return;
        if (!n.IsSequence()) {
            Problem(line, path, "not a list of aliases (it is " + What(n) + ")");
            return;
        }
        // Refused as a whole before an alias is taken, so one message does for the list.
        if (n.size() > maxAltAliases) {
            Problem(line, path,
                    std::to_string(n.size()) + " aliases; the block holds at most " +
                        std::to_string(maxAltAliases));
            return;
        }
        const FieldInfo alias{"alt_alias", 0, DEFINE_PARTNER_LU_ALIAS_LEN, FieldKind::Ascii};
        for (size_t i = 0; i < n.size(); i++) {
            ScalarValue s;
            // Thrown away after the check: PutFieldValue is wanted for its verdict alone, because
            // the real block cannot be sized until the aliases are counted. That is why the alias
            // field above has offset 0.
            std::vector<unsigned char> scratch(DEFINE_PARTNER_LU_ALIAS_LEN);
            std::string why = Scalar(n[i], &s) ? PutFieldValue(alias, scratch.data(), s)
                                               : "not an alias (it is " + What(n[i]) + ")";
            if (!why.empty()) Problem(Line(n[i], line), path + "[" + std::to_string(i) + "]", why);
            // Added even when wrong, so that entry i of out stays alias i of the list; a list or a
            // mapping in its place leaves empty text.
            out->push_back(s.text);
        }
    }

    static bool Scalar(const StateNode &n, ScalarValue *s) {
        // Null counts as a single value, plain and empty, so that PutFieldValue is the one to
        // refuse it.
        if (n.IsNull()) {
            *s = {"", false};
            return true;
        }
        if (!n.IsScalar()) return false;
        *s = {std::string(n.text), !n.plain};
        return true;
    }

    // The keys of an item's mapping: each a field of fields, or one that
    // other takes (it returns true for those).
    template <typename Other>
    void Fields(const StateNode &n, ApplyItem &item, std::vector<unsigned char> &block,
                const std::vector<FieldInfo> &fields, const std::vector<std::string> &known,
                Other other) {
        if (!n.IsMap()) {
            Problem(item.line, item.Where(),
                    "not a mapping of the block's fields (it is " + What(n) + ")");
            return;
        }
        for (size_t i = 0; i < n.size() && !Full(); i++) {
            const StateNode &key = n.Key(i), &value = n.Value(i);
            std::string k = KeyText(key);
            int line = Line(key, item.line);
            std::string path = item.Where() + "." + k;
            // Keys are noted below before they are looked up, so a repeat is caught even when the
            // first was unknown or had a wrong value. Only the first can reach the block.
            if (item.Has(k)) {
                Problem(line, path, "the key is given twice");
                continue;
            }
            item.keyLines.emplace_back(k, line);
            // nullptr cannot be called, so with it the call must not be compiled at all; an
            // ordinary if would not build.
            if constexpr (!std::is_same_v<Other, std::nullptr_t>)
                if (other(k, value, line)) continue;
            auto f = std::find_if(fields.begin(), fields.end(),
                                  [&](const FieldInfo &x) { return x.name == k; });
            if (f == fields.end()) {
                // Answered apart from misspelled names, because Unknown would list the keys
                // allowed here without saying where the key does come from.
                if (k == "key")
                    Problem(line, path,
                            "the key is never read from a file; give --key or the "
                            "environment variable ZEPH_KEY");
                else
                    Unknown(line, path, k, known);
                continue;
            }
            ScalarValue s;
            std::string why = Scalar(value, &s) ? PutFieldValue(*f, block.data(), s)
                                                : "not a single value (it is " + What(value) + ")";
            // The walk goes on after a wrong value, so one run can name the problems of many keys.
            if (!why.empty()) Problem(line, path, why);
        }
    }
};

} // namespace

std::string ApplyProblem::Text() const {
    std::string where = file;
    if (line > 0) where += ":" + std::to_string(line);
    return where + ": " + (key.empty() ? "" : key + ": ") + message;
}

int ApplyItem::LineOf(const std::string &key) const {
    for (const auto &[k, l] : keyLines)
        if (k == key) return l;
    // A key the file does not give is placed at the line of the item itself.
    return line;
}

std::string ApplyItem::Where() const {
    // The file has a single node, so its part carries no index, while the LUs read like
    // local_lus[0].
    if (std::string(part) == "node") return part;
    return std::string(part) + "[" + std::to_string(index) + "]";
}

std::vector<unsigned char> ApplyItem::Block() const {
    // Unpacked anew on each call, so changes to the returned bytes do not reach the item.
    return UnpackBlock(packed);
}

VerbCall ApplyItem::Call() const {
    // An item without a field table gives an empty list instead of following a null pointer.
    return {verb, fields ? *fields : std::vector<FieldInfo>(), Block()};
}

bool ApplyItem::Has(const std::string &key) const {
    for (const auto &kl : keyLines)
        if (kl.first == key) return true;
    return false;
}

bool LoadApplyFile(const std::string &path, const std::string &key, ApplyState *state,
                   std::vector<ApplyProblem> *problems) {
    // Named before the read, so that the problem of a file that cannot be opened carries its name.
    state->file = path == "-" ? "(standard input)" : path;
    std::string text, why;
    if (!ReadStateText(path, &text, &why)) {
        problems->push_back({state->file, 0, "", "cannot read the file: " + why});
        return false;
    }
    return CheckApplyText(path, text, key, state, problems);
}

bool CheckApplyText(const std::string &path, const std::string &text, const std::string &key,
                    ApplyState *state, std::vector<ApplyProblem> *problems) {
    // For callers that bring the text themselves; after LoadApplyFile the name is already set.
    if (state->file.empty()) state->file = path == "-" ? "(standard input)" : path;
    const bool json = LooksLikeJson(path, text);
    // Text that fails here never reaches the tree reader, so a JSON syntax error is told once and
    // too deep nesting stops before a tree is built.
    if (json && !CheckJsonText(*state, text, problems)) return false;
    StateTree tree;
    std::vector<StateTextProblem> found;
    if (!ReadStateTree(text, json, &tree, &found)) {
        // The tree reader's problems carry no file name, so it is added here.
        for (StateTextProblem &p : found)
            problems->push_back({state->file, p.line, p.key, std::move(p.message)});
        return false;
    }
    static const StateNode nothing{};
    // A tree may come back without a root; a default node then takes its place, since Top needs a
    // node to refer to.
    Walker(state, problems, key).Top(tree.root ? *tree.root : nothing);
    // Set whether or not problems were found: it tells that the tree was walked, not that the
    // state is free of mistakes. The result below tells that.
    state->walked = true;
    // Looks at the caller's whole list, so an entry put there before the call makes the result
    // false too.
    return problems->empty();
}

} // namespace zephctl
