// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// JSON output. Strings are written here rather than by the library's
// dump, which knows no way to carry bytes that are not UTF-8.
#include "tools/zephctl/report/json_out.h"

#include <iostream>

#include "api/tool_door.h"
#include "base/utf8_sequence.h"

namespace zephctl {

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0 when none starts
// there (the leaf's rule, the trace's too).
size_t Utf8SequenceAt(const std::string &s, size_t i) {
    return Utf8SequenceLength((const unsigned char *)s.data() + i, s.size() - i);
}

void PutString(std::string &out, const std::string &s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        size_t len = Utf8SequenceAt(s, i);
        if (len == 0) { // a byte of no character: its lone surrogate
            out += "\\udc";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
            ++i;
            continue;
        }
        if (len == 2 && c == 0xC2 && (unsigned char)s[i + 1] < 0xA0) {
            // A C1 control (U+0080 to U+009F): escaped, as a terminal
            // might act on it raw.
            out += "\\u00";
            out += hex[(unsigned char)s[i + 1] >> 4];
            out += hex[s[i + 1] & 0x0F];
            i += 2;
            continue;
        }
        if (len > 1) {
            out.append(s, i, len);
            i += len;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            } else {
                out += (char)c;
            }
        }
        ++i;
    }
    out += '"';
}

void PutValue(std::string &out, const nlohmann::ordered_json &j, int depth) {
    const std::string indent((size_t)(depth + 1) * 2, ' '), closing((size_t)depth * 2, ' ');
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            out += indent;
            PutString(out, it.key());
            out += ": ";
            PutValue(out, it.value(), depth + 1);
        }
        out += "\n" + closing + "}";
    } else if (j.is_array()) {
        if (j.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto &v : j) {
            if (!first) out += ",\n";
            first = false;
            out += indent;
            PutValue(out, v, depth + 1);
        }
        out += "\n" + closing + "]";
    } else if (j.is_string()) {
        PutString(out, j.get_ref<const std::string &>());
    } else {
        out += j.dump(); // numbers, booleans, null: ASCII as the library writes them
    }
}

} // namespace

std::string JsonText(const nlohmann::ordered_json &j, int depth) {
    std::string out;
    PutValue(out, j, depth);
    return out;
}

void PrintJson(const nlohmann::ordered_json &j) {
    std::cout << JsonText(j) << "\n";
}

} // namespace zephctl
