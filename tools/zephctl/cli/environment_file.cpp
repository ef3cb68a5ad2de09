// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// systemd's EnvironmentFile syntax, read character by character as its own
// reader does: a state per place in the line.
#include "tools/zephctl/cli/environment_file.h"

#include <cstring>

namespace zephctl {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// systemd ends a line at CR as at LF: a CRLF file reads as its lines with
// empty lines between them.
bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// A name a process environment can carry: letters, digits and '_', not
// starting with a digit.
bool IsVariableName(const std::string &name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

enum class At {
    BeforeName,
    Name,
    BeforeValue,
    Value,
    ValueEscape,
    SingleQuoted,
    DoubleQuoted,
    DoubleQuotedEscape,
    Comment,
    CommentEscape
};

} // namespace

std::map<std::string, std::string> ReadEnvironmentText(std::string_view text) {
    std::map<std::string, std::string> settings;
    std::string name, value;
    // Where the unquoted value's trailing blanks begin (npos: none), so
    // that blanks quoted or escaped stay.
    size_t blanksFrom = std::string::npos;
    At at = At::BeforeName;
    auto finish = [&] {
        if (blanksFrom != std::string::npos) value.erase(blanksFrom);
        while (!name.empty() && IsBlank(name.back()))
            name.pop_back();
        if (IsVariableName(name)) settings[name] = value;
        name.clear();
        value.clear();
        blanksFrom = std::string::npos;
    };
    for (char c : text) {
        switch (at) {
        case At::BeforeName:
            if (c == '#' || c == ';')
                at = At::Comment;
            else if (!IsBlank(c) && !IsLineEnd(c)) {
                at = At::Name;
                name = c;
            }
            break;
        case At::Name:
            if (IsLineEnd(c)) { // no '=': no assignment
                name.clear();
                at = At::BeforeName;
            } else if (c == '=')
                at = At::BeforeValue;
            else
                name += c;
            break;
        case At::BeforeValue:
            if (IsLineEnd(c)) {
                finish();
                at = At::BeforeName;
            } else if (c == '\'')
                at = At::SingleQuoted;
            else if (c == '"')
                at = At::DoubleQuoted;
            else if (c == '\\')
                at = At::ValueEscape;
            else if (!IsBlank(c)) {
                value += c;
                at = At::Value;
            }
            break;
        case At::Value:
            if (IsLineEnd(c)) {
                finish();
                at = At::BeforeName;
            } else if (c == '\\') {
                blanksFrom = std::string::npos;
                at = At::ValueEscape;
            } else {
                if (!IsBlank(c))
                    blanksFrom = std::string::npos;
                else if (blanksFrom == std::string::npos)
                    blanksFrom = value.size();
                value += c;
            }
            break;
        case At::ValueEscape:
            // An escaped line end continues the value on the next line.
            if (!IsLineEnd(c)) value += c;
            at = At::Value;
            break;
        case At::SingleQuoted:
            if (c == '\'')
                at = At::BeforeValue;
            else
                value += c;
            break;
        case At::DoubleQuoted:
            if (c == '"')
                at = At::BeforeValue;
            else if (c == '\\')
                at = At::DoubleQuotedEscape;
            else
                value += c;
            break;
        case At::DoubleQuotedEscape:
            if (std::strchr("\"\\`$", c))
                value += c;
            else if (!IsLineEnd(c)) {
                value += '\\';
                value += c;
            }
            at = At::DoubleQuoted;
            break;
        case At::Comment:
            if (c == '\\')
                at = At::CommentEscape;
            else if (IsLineEnd(c))
                at = At::BeforeName;
            break;
        case At::CommentEscape:
            at = At::Comment;
            break;
        }
    }
    // The last line needs no line end; an open quote ends with the text.
    if (at != At::BeforeName && at != At::Name && at != At::Comment && at != At::CommentEscape)
        finish();
    return settings;
}

} // namespace zephctl
