// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The line format of the node's state files: key=value fields, values
// escaped so that any bytes (blanks, line ends, NULs) survive a round trip.
#include <string.h>

#include "base/hex_text.h"
#include "standin/node_state.h"

// Turns a record into one line of text and back. FormatStateLine and ParseStateLine share the
// escape rule here: the writer spells such bytes as % and two hex digits, and the reader refuses
// them raw, so blank and '=' can serve as separators. The value "a b" is written as a%20b.
static bool NeedsEscape(unsigned char c) {
    return c <= ' ' || c >= 0x7F || c == '%' || c == '=';
}

// Keys are written unescaped, so a record must use keys that pass here or its line will not parse
// again.
static bool IsKey(const std::string &key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string FormatStateLine(const STATE_RECORD &record) {
    std::string line;
    for (const auto &[key, value] : record) {
        if (!line.empty()) line += ' ';
        line += key;
        line += '=';
        for (unsigned char c : value) {
            if (NeedsEscape(c)) {
                char digits[2];
                HexSpellByte(c, digits);
                line += '%';
                line.append(digits, 2);
            } else {
                line += (char)c;
            }
        }
    }
    return line;
}

// An empty line gives an empty record and 0. On -1 the record may hold the fields read before the
// bad one.
int ParseStateLine(const std::string &line, STATE_RECORD *record) {
    record->clear();
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        std::string field = line.substr(pos, end - pos);
        size_t eq = field.find('=');
        // Two blanks in a row give an empty field, which fails here.
        if (eq == std::string::npos) return -1;
        std::string key = field.substr(0, eq);
        if (!IsKey(key) || record->count(key)) return -1;
        std::string value;
        for (size_t i = eq + 1; i < field.size(); ++i) {
            unsigned char c = (unsigned char)field[i];
            if (c == '%') {
                // Both digits must lie within the field: "k=%4" has size 4 with % at 2, and 4 >= 4
                // refuses it.
                if (i + 2 >= field.size()) return -1;
                unsigned char byte;
                if (HexReadBytes(field.data() + i + 1, 2, &byte, 1) != 0) return -1;
                value += (char)byte;
                i += 2;
            } else if (NeedsEscape(c)) {
                return -1;
            } else {
                value += (char)c;
            }
        }
        (*record)[key] = value;
        pos = end + 1;
    }
    return 0;
}

// A missing key and an empty value look the same to the caller.
std::string GetStateField(const STATE_RECORD &record, const char *key) {
    auto it = record.find(key);
    return it == record.end() ? std::string() : it->second;
}

// Refuses rather than cuts: size 4 takes at most 3 characters. A NUL inside src would make dst
// read shorter, so it fails too, with dst untouched.
int CopyString(char *dst, size_t size, const std::string &src) {
    if (size == 0 || src.size() >= size || memchr(src.data(), 0, src.size())) return -1;
    memcpy(dst, src.c_str(), src.size() + 1);
    return 0;
}
