// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// Reading a verb's event lines and naming the cause they carry.
#include "tools/zephctl/report/verb_events.h"

#include <cctype>

namespace zephctl {

namespace {

using Json = nlohmann::ordered_json;

// The text of a key, a number shown as such; "" when absent.
std::string Text(const Json &o, const char *key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// The details a failure names besides its message, each "what: value".
std::vector<std::string> Details(const Json &f) {
    std::vector<std::string> d;
    std::string file = Text(f, "file"), line = Text(f, "line");
    if (!file.empty())
        d.push_back("file: " + file + (line.empty() ? "" : ", line " + line));
    else if (!line.empty())
        d.push_back("line: " + line);
    std::string program = Text(f, "program");
    std::string status = Text(f, "exit_status"), signal = Text(f, "signal");
    std::string how = !status.empty()   ? "exit status " + status
                      : !signal.empty() ? "ended by signal " + signal
                                        : "";
    if (!program.empty())
        d.push_back("program: " + program + (how.empty() ? "" : ", " + how));
    else if (!how.empty())
        d.push_back("program: " + how);
    std::string error = Text(f, "error"), err = Text(f, "errno");
    if (!error.empty() || !err.empty())
        d.push_back("error: " + (error.empty()
                                     ? "errno " + err
                                     : error + (err.empty() ? "" : " (errno " + err + ")")));
    for (const char *key : {"field", "host"}) {
        std::string v = Text(f, key);
        if (!v.empty()) d.push_back(std::string(key) + ": " + v);
    }
    return d;
}

// The branch a "branch" event names, in the words the verb writes.
LOOK_BRANCH BranchOfEvent(const Json &e) {
    return LookBranchOfName(Text(e, "branch").c_str());
}

std::string Message(const Json &f) {
    std::string m = Text(f, "message");
    return m.empty() ? "the verb gave no reason" : m;
}

void Collect(void *context, const VERB_EVENT *record) {
    static_cast<std::string *>(context)->append(record->json, record->jsonLength);
}

// The sink set for one collection, and cleared whatever issue() does.
struct SinkScope {
    explicit SinkScope(std::string *text) { SetVerbEventSink(Collect, text); }
    ~SinkScope() { SetVerbEventSink(nullptr, nullptr); }
    SinkScope(const SinkScope &) = delete;
    SinkScope &operator=(const SinkScope &) = delete;
};

// The library writes a byte that is no character as the lone surrogate
// \udcXX (as zephctl's own JSON does), which the JSON parser refuses. Each
// such escape becomes "\u0000" and its two hex digits before the parse:
// the library's strings hold no NUL, so RestoreBytes can give the byte
// back afterwards. A surrogate pair (\ud8xx-\udbxx then \udcxx) stays.
bool IsHex(char c) {
    return isxdigit((unsigned char)c) != 0;
}

std::string HideLoneSurrogates(const std::string &line, bool *hid) {
    std::string out;
    out.reserve(line.size());
    bool afterHigh = false;
    for (size_t i = 0; i < line.size();) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i++];
            continue;
        }
        if (line[i + 1] != 'u' || i + 6 > line.size() || !IsHex(line[i + 2]) ||
            !IsHex(line[i + 3]) || !IsHex(line[i + 4]) || !IsHex(line[i + 5])) {
            out.append(line, i, 2);
            i += 2;
            afterHigh = false;
            continue;
        }
        const unsigned unit = (unsigned)std::stoul(line.substr(i + 2, 4), nullptr, 16);
        if (!afterHigh && unit >= 0xDC80 && unit <= 0xDCFF) {
            out += "\\u0000";
            out.append(line, i + 4, 2);
            *hid = true;
        } else {
            out.append(line, i, 6);
        }
        afterHigh = unit >= 0xD800 && unit <= 0xDBFF;
        i += 6;
    }
    return out;
}

void RestoreBytes(Json &j) {
    if (j.is_string()) {
        std::string &s = j.get_ref<std::string &>();
        std::string out;
        for (size_t i = 0; i < s.size(); i++) {
            if (s[i] == '\0' && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2])) {
                out += (char)std::stoul(s.substr(i + 1, 2), nullptr, 16);
                i += 2;
            } else {
                out += s[i];
            }
        }
        s = out;
    } else if (j.is_structured()) {
        for (auto &item : j)
            RestoreBytes(item);
    }
}

Json ParseEventLine(const std::string &line) {
    bool hid = false;
    const std::string text = HideLoneSurrogates(line, &hid);
    Json e = Json::parse(text, nullptr, false);
    if (hid && !e.is_discarded()) RestoreBytes(e);
    return e;
}

} // namespace

VerbEvents CollectVerbEvents(const std::function<void()> &issue) {
    std::string text;
    {
        SinkScope scope(&text);
        issue();
    }
    return ParseVerbEvents(text);
}

VerbEvents ParseVerbEvents(const std::string &text) {
    VerbEvents v;
    v.captured = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json e = ParseEventLine(line);
        if (e.is_discarded() || !e.is_object()) {
            v.malformedLines++;
            continue;
        }
        std::string kind = Text(e, "event");
        if (kind == "branch" && v.branch == LOOK_BRANCH_NONE) v.branch = BranchOfEvent(e);
        if (kind == "failure" && v.failure.is_null()) v.failure = e;
        v.events.push_back(std::move(e));
    }
    return v;
}

std::vector<std::string> CauseLines(const Json &failure) {
    if (!failure.is_object()) return {};
    std::vector<std::string> lines{"cause: " + Message(failure)};
    for (const std::string &d : Details(failure))
        lines.push_back("  " + d);
    return lines;
}

std::string CauseSummary(const Json &failure) {
    if (!failure.is_object()) return "";
    std::string s = Message(failure), details;
    for (const std::string &d : Details(failure))
        details += (details.empty() ? "" : "; ") + d;
    return details.empty() ? s : s + " (" + details + ")";
}

} // namespace zephctl
