// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the trace's line formatter. Random events (any bytes in
// names, keys and strings, any numbers, argument lists, more fields than
// an event holds) into buffers of random size, in both forms; whatever
// the input:
// - a line never passes its buffer: its length is at most size - 1, the
//   byte after it is the NUL, and no string value takes more than its
//   share;
// - a line is one line: it ends in its only '\n', and holds no other
//   control character (nothing a terminal would act on);
// - the JSON form is one valid JSON object (RFC 8259's grammar; a byte of
//   no character is carried as a lone surrogate \udc80..\udcff, which the
//   grammar allows);
// - every cut is marked: a line that lost a field, or a value cut short,
//   says "truncated"; one that does not say so holds every field, each
//   number exactly and each plain ASCII string unchanged.
// The buffer is heap-allocated at its exact size, so a write past it is
// caught.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "trace/trace.h"

namespace {

// --- a strict check of RFC 8259's grammar, no more ---

struct JsonCheck {
    const unsigned char *p, *end;
    // The top object's members: key and value as written (escaped).
    std::vector<std::pair<std::string, std::string>> members;
    int depth = 0;

    bool Peek(char c) const { return p < end && *p == (unsigned char)c; }
    bool Eat(char c) {
        if (!Peek(c)) return false;
        ++p;
        return true;
    }
    bool Hex4() {
        for (int i = 0; i < 4; ++i, ++p)
            if (p >= end || !isxdigit(*p)) return false;
        return true;
    }
    // A UTF-8 character of at least 0x80 (the line's bytes must be text).
    bool Utf8() {
        unsigned char c = *p;
        int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (n < 0 || end - p <= n) return false;
        unsigned cp = c & (0x3F >> n);
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        static const unsigned minOf[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minOf[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += n + 1;
        return true;
    }
    bool String(std::string *raw) {
        if (!Eat('"')) return false;
        const unsigned char *start = p;
        while (p < end && *p != '"') {
            if (*p < 0x20) return false;
            if (*p == '\\') {
                ++p;
                if (p >= end) return false;
                if (strchr("\"\\/bfnrt", *p)) {
                    ++p;
                } else if (*p == 'u') {
                    ++p;
                    if (!Hex4()) return false;
                } else {
                    return false;
                }
            } else if (*p >= 0x80) {
                if (!Utf8()) return false;
            } else {
                ++p;
            }
        }
        if (raw) raw->assign((const char *)start, (size_t)(p - start));
        return Eat('"');
    }
    bool Number() {
        Eat('-');
        if (Eat('0')) {
        } else if (p < end && *p >= '1' && *p <= '9') {
            while (p < end && isdigit(*p))
                ++p;
        } else {
            return false;
        }
        if (Eat('.')) {
            if (p >= end || !isdigit(*p)) return false;
            while (p < end && isdigit(*p))
                ++p;
        }
        return true; // the formatter writes no exponent
    }
    bool Literal(const char *word) {
        size_t n = strlen(word);
        if ((size_t)(end - p) < n || memcmp(p, word, n) != 0) return false;
        p += n;
        return true;
    }
    bool Value(std::string *raw) {
        if (++depth > 4) return false;
        bool ok;
        const unsigned char *start = p;
        if (Peek('"'))
            ok = String(nullptr);
        else if (Peek('['))
            ok = Array();
        else if (Peek('{'))
            ok = Object(false);
        else if (Peek('t'))
            ok = Literal("true");
        else if (Peek('f'))
            ok = Literal("false");
        else if (Peek('n'))
            ok = Literal("null");
        else
            ok = Number();
        if (raw) raw->assign((const char *)start, (size_t)(p - start));
        --depth;
        return ok;
    }
    bool Array() {
        Eat('[');
        if (Eat(']')) return true;
        do {
            if (!Value(nullptr)) return false;
        } while (Eat(','));
        return Eat(']');
    }
    bool Object(bool top) {
        if (!Eat('{')) return false;
        if (Eat('}')) return true;
        do {
            std::string key, value;
            if (!String(&key) || !Eat(':') || !Value(&value)) return false;
            if (top) members.emplace_back(key, value);
        } while (Eat(','));
        return Eat('}');
    }
};

// The raw value of key in the top object, or NULL.
const std::string *Member(const JsonCheck &j, const std::string &key) {
    for (const auto &m : j.members)
        if (m.first == key) return &m.second;
    return nullptr;
}

// A NUL-terminated string of the input: up to 3000 bytes, of ASCII
// letters only when plain (so its JSON form is itself), else any byte.
std::string TakeString(FuzzReader &in, bool *plain) {
    uint16_t len = in.U16() % 3001;
    *plain = in.Byte() < 96;
    std::string s;
    for (uint16_t i = 0; i < len && in.Left() > 0; ++i) {
        unsigned char b = in.Byte();
        if (*plain) b = (unsigned char)('a' + b % 26);
        if (b == 0) b = 0x80; // the string goes on past a would-be NUL
        s.push_back((char)b);
    }
    return s;
}

struct FieldInput {
    TRACE_KIND kind;
    std::string key, str;
    bool plain;
    int64_t num;
    std::vector<std::string> argv;
    std::vector<const char *> argvPtrs;
};

// token, whole: followed by the next field or the line's end.
bool HasToken(const std::string &text, const std::string &token) {
    return text.find(token + " ") != std::string::npos ||
           text.find(token + "\n") != std::string::npos;
}

void CheckLine(const char *line, size_t n, size_t size) {
    FUZZ_CHECK(n <= size - 1);
    FUZZ_CHECK(line[n] == '\0');
    FUZZ_CHECK(n >= 1 && line[n - 1] == '\n');
    for (size_t i = 0; i + 1 < n; ++i) {
        unsigned char c = (unsigned char)line[i];
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzReader in(data, size);
    size_t bufSize = 128 + in.U16() % (TRACE_LINE_MAX - 128 + 1);
    // Event names and keys are the library's own words, written as they
    // are: plain here too. Only values come from outside.
    bool plainName = false;
    std::string name = TakeString(in, &plainName);
    name.resize(name.size() % 40);
    for (char &c : name)
        c = (char)('a' + (unsigned char)c % 26);
    int count = in.Byte() % (TRACE_FIELDS_MAX + 3);
    std::vector<FieldInput> fields((size_t)count);
    TRACE_EVENT ev;
    TraceBegin(&ev, name.c_str());
    for (int i = 0; i < count; ++i) {
        FieldInput &f = fields[(size_t)i];
        // Distinct plain keys, so that a field's presence can be checked.
        f.key = "k" + std::to_string(i);
        f.kind = (TRACE_KIND)(in.Byte() % 6);
        f.num = (int64_t)((uint64_t)in.U32() << 32 | in.U32());
        if (f.kind == TRACE_CODE16) f.num &= 0xFFFF;
        if (f.kind == TRACE_CODE32) f.num &= 0xFFFFFFFF;
        f.plain = false;
        if (f.kind == TRACE_STR) f.str = TakeString(in, &f.plain);
        if (f.kind == TRACE_ARGV) {
            int n = in.Byte() % 6;
            for (int a = 0; a < n; ++a) {
                bool plain;
                f.argv.push_back(TakeString(in, &plain));
            }
        }
    }
    for (FieldInput &f : fields) {
        for (const std::string &a : f.argv)
            f.argvPtrs.push_back(a.c_str());
        f.argvPtrs.push_back(nullptr);
        switch (f.kind) {
        case TRACE_STR:
            TraceStr(&ev, f.key.c_str(), f.str.c_str());
            break;
        case TRACE_INT:
            TraceInt(&ev, f.key.c_str(), f.num);
            break;
        case TRACE_MS:
        case TRACE_CODE16:
        case TRACE_CODE32:
            // As TraceMsSince and TraceCodes add them, under a key of ours.
            if (ev.count < TRACE_FIELDS_MAX)
                ev.fields[ev.count++] = TRACE_FIELD{f.key.c_str(), f.kind, nullptr, f.num, nullptr};
            else
                ev.dropped = true;
            break;
        case TRACE_ARGV:
            TraceArgv(&ev, f.key.c_str(), f.argvPtrs.data());
            break;
        }
    }
    char timeText[28];
    FormatTraceTime((int64_t)in.U32() * 1000000, timeText);
    int64_t pid = in.U32();
    std::string verb = "START_ZEPH";

    std::unique_ptr<char[]> buf(new char[bufSize]);
    size_t n = FormatTraceJson(buf.get(), bufSize, timeText, pid, verb.c_str(), &ev);
    CheckLine(buf.get(), n, bufSize);
    JsonCheck j{(const unsigned char *)buf.get(), (const unsigned char *)buf.get() + n - 1, {}};
    FUZZ_CHECK(j.Object(true));
    FUZZ_CHECK(j.p == j.end); // nothing after the object but the '\n'
    const std::string *truncated = Member(j, "truncated");
    FUZZ_CHECK(truncated == nullptr || *truncated == "true");
    for (const auto &m : j.members) {
        // A value never takes more than its share (its quotes and "..." aside).
        if (!m.second.empty() && m.second[0] == '"')
            FUZZ_CHECK(m.second.size() <= TRACE_VALUE_MAX + 2 + 3);
    }
    if (truncated == nullptr) {
        FUZZ_CHECK(!ev.dropped && ev.count == count);
        for (const FieldInput &f : fields) {
            const std::string *v = Member(j, f.key);
            FUZZ_CHECK(v != nullptr);
            if (f.kind == TRACE_INT || f.kind == TRACE_CODE16 || f.kind == TRACE_CODE32)
                FUZZ_CHECK(*v == std::to_string(f.num));
            if (f.kind == TRACE_STR && f.plain) FUZZ_CHECK(*v == "\"" + f.str + "\"");
        }
    }

    n = FormatTraceText(buf.get(), bufSize, timeText, pid, verb.c_str(), &ev);
    CheckLine(buf.get(), n, bufSize);
    std::string text(buf.get(), n);
    static const char cutText[] = " truncated=true\n";
    bool textCut = n >= sizeof cutText - 1 &&
                   text.compare(n - (sizeof cutText - 1), std::string::npos, cutText) == 0;
    if (!textCut) {
        FUZZ_CHECK(!ev.dropped && ev.count == count);
        for (const FieldInput &f : fields) {
            std::string at = " " + f.key + "=";
            FUZZ_CHECK(text.find(at) != std::string::npos);
            if (f.kind == TRACE_INT) FUZZ_CHECK(HasToken(text, at + std::to_string(f.num)));
            if (f.kind == TRACE_CODE16 || f.kind == TRACE_CODE32) {
                char hex[16];
                snprintf(hex, sizeof hex, "0x%0*x", f.kind == TRACE_CODE16 ? 4 : 8,
                         (unsigned)f.num);
                FUZZ_CHECK(HasToken(text, at + hex));
            }
            if (f.kind == TRACE_STR && f.plain)
                FUZZ_CHECK(HasToken(text, at + "\"" + f.str + "\""));
        }
    }
    return 0;
}
