// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// State-file values into block fields, by the field's kind.
#include "tools/zephctl/apply/apply_fields.h"

#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

bool AllDigits(const std::string &s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool IsNull(const ScalarValue &v) {
    // Quoted text is never null: "null" in quotes is a string of four characters.
    return !v.quoted && (v.text.empty() || v.text == "~" || v.text == "null" || v.text == "Null" ||
                         v.text == "NULL");
}

// Printable ASCII only: the blocks' text fields hold nothing else.
std::string CheckText(const FieldInfo &f, const ScalarValue &v) {
    // Null is tested ahead of IsTypedPlain, which is true for null as well and would have it
    // called a number or a boolean.
    if (IsNull(v)) return "no value (null); give a string, or leave the key out";
    if (IsTypedPlain(v))
        return "'" + v.text +
               "' is a number or a boolean, not text; quote it if it is meant as text";
    for (unsigned char c : v.text)
        if (c < 0x20 || c > 0x7e)
            return "'" + Printable(v.text) + "' holds a byte that is not printable ASCII";
    if (v.text.size() > f.width)
        return "'" + Printable(v.text) + "' is " + std::to_string(v.text.size()) +
               " bytes long; the field holds at most " + std::to_string(f.width);
    return "";
}

std::string PutNumber(const FieldInfo &f, unsigned char *block, const ScalarValue &v) {
    const uint64_t max = FieldMax(f);
    // AllDigits lets no sign, blank or empty text through, and ten digits are enough for
    // 4294967295; together they keep std::stoull below from throwing. 9999999999 passes here and
    // is left to the range check of WriteFieldNumber.
    if (v.quoted || !AllDigits(v.text) || v.text.size() > 10)
        return "'" + Printable(v.text) + "' is not a whole number from 0 to " +
               std::to_string(max) + (v.quoted ? " (it is quoted: a string)" : "");
    if (!WriteFieldNumber(f, block, std::stoull(v.text)))
        return v.text + " is out of range: the field holds 0 to " + std::to_string(max);
    return "";
}

std::string PutAddress(const FieldInfo &f, unsigned char *block, const ScalarValue &v) {
    const bool mask = IsMaskField(f);
    if (std::string why = CheckText(f.width < 15 ? FieldInfo{f.name, 0, 15, f.kind} : f, v);
        !why.empty())
        return why;
    if (!WriteFieldText(f, block, v.text))
        return "'" + Printable(v.text) + "' is not " +
               (mask ? "a mask; give it dotted or as a prefix length, for example 255.255.255.0 "
                       "or /24"
                     : "a dotted IPv4 address, for example 10.1.200.37");
    return "";
}

} // namespace

bool IsTypedPlain(const ScalarValue &v) {
    if (v.quoted) return false;
    bool b;
    if (IsNull(v) || ParseBool(v, &b)) return true;
    std::string t = v.text;
    // -5 and +7 are numbers. A lone sign leaves empty text, which AllDigits refuses, so it counts
    // as text.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
    return AllDigits(t);
}

bool ParseBool(const ScalarValue &v, bool *b) {
    if (v.quoted) return false;
    // Just these spellings and the three below are booleans, so a plain yes is text. *b is left
    // alone when the result is false.
    for (const char *s : {"true", "True", "TRUE"})
        if (v.text == s) return *b = true, true;
    for (const char *s : {"false", "False", "FALSE"})
        if (v.text == s) return *b = false, true;
    return false;
}

std::string PutFieldValue(const FieldInfo &f, unsigned char *block, const ScalarValue &v) {
    switch (f.kind) {
    case FieldKind::Ebcdic:
    case FieldKind::Ascii: {
        if (std::string why = CheckText(f, v); !why.empty()) return why;
        return WriteFieldText(f, block, v.text)
                   ? ""
                   : "'" + Printable(v.text) + "' does not fit the field";
    }
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
        return PutNumber(f, block, v);
    case FieldKind::Ipv4:
        return PutAddress(f, block, v);
    case FieldKind::Secret:
        // Leads to the refusal after the switch: whatever the value, block is not touched.
        break;
    }
    return "the key is never read from a file; give --key or the environment variable ZEPH_KEY";
}

} // namespace zephctl
