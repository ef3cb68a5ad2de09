// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// Reading a verb's event lines and naming the cause they carry.
#include "tools/zephctl/verb_events.h"

namespace zephctl {

namespace {

using Json = nlohmann::ordered_json;

// The text of a key, a number shown as such; "" when absent.
std::string Text(const Json &o, const char *key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return "";
    // Strings are taken out directly because dump() would put quotes around them.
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
    // Text has turned numbers into strings, so an exit status of 0 is not empty and shows as "exit
    // status 0". The signal is used only when there is no exit status.
    std::string how = !status.empty()   ? "exit status " + status
                      : !signal.empty() ? "ended by signal " + signal
                                        : "";
    if (!program.empty())
        d.push_back("program: " + program + (how.empty() ? "" : ", " + how));
    else if (!how.empty())
        d.push_back("program: " + how);
    std::string error = Text(f, "error"), err = Text(f, "errno");
    // With error "No such file" and errno 2 this gives "error: No such file (errno 2)"; with the
    // errno alone, "error: errno 2".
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

// The library writes a byte of no UTF-8 character as the lone surrogate
// \udcXX, which the JSON parser refuses. Each is read as the private
// character U+F7XX, and that character made the byte again once parsed:
// the event's strings hold the bytes the library saw.
constexpr char loneEscape[] = "\\udc";

std::string WithoutLoneSurrogates(const std::string &line) {
    std::string out;
    bool afterHigh = false; // the escape before was a high surrogate's
    for (size_t i = 0; i < line.size();) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i++];
            afterHigh = false;
            continue;
        }
        // An escape, taken whole: "\\" never starts one of its own.
        size_t len = line[i + 1] == 'u' ? 6 : 2;
        std::string esc = line.substr(i, len);
        bool low =
            esc.size() == 6 && esc.compare(0, 4, loneEscape) == 0 && esc[4] >= '8' && esc[4] <= 'f';
        if (low && !afterHigh) esc = "\\uf7" + esc.substr(4);
        afterHigh =
            esc.size() == 6 && esc.compare(0, 3, "\\ud") == 0 && esc[3] >= '8' && esc[3] <= 'b';
        out += esc;
        i += len;
    }
    return out;
}

// U+F780..U+F7FF (EF 9E 80 .. EF 9F BF) back to the bytes 0x80..0xFF.
void RestoreBytes(Json &j) {
    if (j.is_string()) {
        std::string &s = j.get_ref<std::string &>(), out;
        for (size_t i = 0; i < s.size();) {
            unsigned char a = (unsigned char)s[i];
            if (a == 0xEF && i + 2 < s.size() && ((unsigned char)s[i + 1] & 0xFE) == 0x9E) {
                out += (char)(0x80 | ((s[i + 1] & 1) << 6) | (s[i + 2] & 0x3F));
                i += 3;
            } else {
                out += s[i++];
            }
        }
        s = out;
    } else if (j.is_structured()) {
        for (Json &v : j)
            RestoreBytes(v);
    }
}

std::string Message(const Json &f) {
    std::string m = Text(f, "message");
    return m.empty() ? "the verb gave no reason" : m;
}

} // namespace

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
        Json e = Json::parse(line, nullptr, false);
        if (e.is_discarded() && line.find(loneEscape) != std::string::npos) {
            e = Json::parse(WithoutLoneSurrogates(line), nullptr, false);
            if (!e.is_discarded()) RestoreBytes(e);
        }
        if (e.is_discarded() || !e.is_object()) {
            v.malformedLines++;
            continue;
        }
        std::string kind = Text(e, "event");
        if (kind == "branch" && v.branch.empty()) v.branch = Text(e, "branch");
        if (kind == "failure" && v.failure.is_null()) v.failure = e;
        v.events.push_back(std::move(e));
    }
    return v;
}

std::vector<std::string> CauseLines(const Json &failure) {
    // A null failure, as when no failure event was parsed, gives no lines at all.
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
