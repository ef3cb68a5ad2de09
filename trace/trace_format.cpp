// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// An event as one line: the JSON object, or the readable form, both into a
// fixed buffer. Strings are escaped as JSON has them (the readable form
// quotes them the same way, so no byte of a path or a name can move the
// terminal or split the line): '"' and '\\' escaped, control characters
// (C0, DEL and C1) as \uXXXX, and a byte that is part of no UTF-8
// character as the lone surrogate U+DC80..U+DCFF (\udcXX, Python's
// surrogateescape, as zephctl writes them), so that a path's bytes come
// back whole. Return codes are numbers in the JSON form and hex in the
// readable one. A line that does not fit is cut at a character or field
// boundary and says so.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "base/utf8_sequence.h"
#include "trace/trace.h"

namespace {

// Room kept at the end for the cut marker and the line's end.
constexpr char truncatedJson[] = ",\"truncated\":true}\n";
constexpr char truncatedText[] = " truncated=true\n";
constexpr size_t tailRoom = sizeof truncatedJson + 1;
constexpr char valueCut[] = "...";

typedef struct line_out {
    char *buf;
    size_t cap; // usable bytes, tailRoom excluded
    size_t len;
    bool cut;
    bool hexCodes; // the readable form: return codes in hex
} LINE_OUT;

bool Put(LINE_OUT *o, const char *s, size_t n) {
    if (n > o->cap - o->len) return false;
    memcpy(o->buf + o->len, s, n);
    o->len += n;
    return true;
}

bool PutStr(LINE_OUT *o, const char *s) {
    return Put(o, s, strlen(s));
}

bool PutInt(LINE_OUT *o, int64_t v) {
    char num[24];
    int n = snprintf(num, sizeof num, "%lld", (long long)v);
    return Put(o, num, (size_t)n);
}

bool PutHex(LINE_OUT *o, uint32_t v, int digits) {
    char num[16];
    int n = snprintf(num, sizeof num, "0x%0*x", digits, (unsigned)v);
    return Put(o, num, (size_t)n);
}

bool PutMs(LINE_OUT *o, int64_t micros) {
    char num[32];
    const char *sign = micros < 0 ? "-" : "";
    unsigned long long u =
        micros < 0 ? 0ull - (unsigned long long)micros : (unsigned long long)micros;
    int n = snprintf(num, sizeof num, "%s%llu.%03llu", sign, u / 1000, u % 1000);
    return Put(o, num, (size_t)n);
}

// The characters written as a backslash and one more: that one.
constexpr struct {
    char c, after;
} shortEscapes[] = {{'"', '"'}, {'\\', '\\'}, {'\n', 'n'}, {'\t', 't'}, {'\r', 'r'}};

// The escaped form of the character at s into esc; its length in *used.
size_t EscapeChar(const unsigned char *s, size_t n, char esc[8], size_t *used) {
    unsigned char c = s[0];
    *used = 1;
    for (const auto &e : shortEscapes) {
        if (c != (unsigned char)e.c) continue;
        esc[0] = '\\';
        esc[1] = e.after;
        return 2;
    }
    if (c < 0x20 || c == 0x7F) {
        snprintf(esc, 8, "\\u%04x", c);
        return 6;
    }
    size_t len = Utf8SequenceLength(s, n);
    if (len == 0) { // a byte of no character (0x80..0xFF): its lone surrogate
        snprintf(esc, 8, "\\udc%02x", c);
        return 6;
    }
    // C1 controls (U+0080..U+009F) are C2 80..C2 9F.
    if (len == 2 && c == 0xC2 && s[1] < 0xA0) {
        snprintf(esc, 8, "\\u%04x", s[1]);
        *used = 2;
        return 6;
    }
    memcpy(esc, s, len);
    *used = len;
    return len;
}

// A quoted string, at most TRACE_VALUE_MAX bytes of the line; a longer
// one ends, after its last whole character, in "...".
bool PutQuoted(LINE_OUT *o, const char *value) {
    const unsigned char *s = (const unsigned char *)(value ? value : "");
    size_t n = strlen((const char *)s);
    size_t room = o->cap - o->len;
    if (room < 2 + sizeof valueCut) return false;
    size_t budget = room - 2 - (sizeof valueCut - 1);
    if (budget > TRACE_VALUE_MAX) budget = TRACE_VALUE_MAX;
    size_t start = o->len;
    o->buf[o->len++] = '"';
    size_t written = 0;
    while (n > 0) {
        char esc[8];
        size_t used = 0;
        size_t el = EscapeChar(s, n, esc, &used);
        if (written + el > budget) {
            memcpy(o->buf + o->len, valueCut, sizeof valueCut - 1);
            o->len += sizeof valueCut - 1;
            o->cut = true;
            break;
        }
        memcpy(o->buf + o->len, esc, el);
        o->len += el;
        written += el;
        s += used;
        n -= used;
    }
    if (o->len >= o->cap) {
        o->len = start;
        return false;
    }
    o->buf[o->len++] = '"';
    return true;
}

bool PutArgv(LINE_OUT *o, const char *const *argv) {
    if (!Put(o, "[", 1)) return false;
    for (size_t i = 0; argv && argv[i]; ++i)
        if ((i > 0 && !Put(o, ",", 1)) || !PutQuoted(o, argv[i])) return false;
    return Put(o, "]", 1);
}

bool PutValue(LINE_OUT *o, const TRACE_FIELD *f) {
    switch (f->kind) {
    case TRACE_STR:
        return PutQuoted(o, f->str);
    case TRACE_INT:
        return PutInt(o, f->num);
    case TRACE_MS:
        return PutMs(o, f->num);
    case TRACE_ARGV:
        return PutArgv(o, f->argv);
    case TRACE_CODE16:
    case TRACE_CODE32:
        return o->hexCodes ? PutHex(o, (uint32_t)f->num, f->kind == TRACE_CODE16 ? 4 : 8)
                           : PutInt(o, (uint32_t)f->num);
    }
    return false;
}

// The event's fields, each as sep key assign value; one that does not fit
// ends the line there, cut.
void PutFields(LINE_OUT *o, const TRACE_EVENT *ev, const char *sep, const char *assign) {
    for (int i = 0; i < ev->count && !o->cut; ++i) {
        size_t mark = o->len;
        const TRACE_FIELD *f = &ev->fields[i];
        if (!(PutStr(o, sep) && PutStr(o, f->key) && PutStr(o, assign) && PutValue(o, f))) {
            o->len = mark;
            o->cut = true;
        }
    }
    if (ev->dropped) o->cut = true;
}

LINE_OUT Begin(char *out, size_t size) {
    LINE_OUT o = {out, size > tailRoom ? size - tailRoom : 0, 0, false, false};
    return o;
}

size_t Finish(LINE_OUT *o, const char *closing, const char *truncated) {
    const char *tail = o->cut ? truncated : closing;
    size_t n = strlen(tail);
    memcpy(o->buf + o->len, tail, n); // tailRoom is kept for it
    o->len += n;
    o->buf[o->len] = '\0';
    return o->len;
}

} // namespace

size_t FormatTraceJson(char *out, size_t size, const char *timeText, int64_t pid, const char *verb,
                       const TRACE_EVENT *ev) {
    LINE_OUT o = Begin(out, size);
    // The opening keys are short and come first: they always fit.
    (void)(PutStr(&o, "{\"time\":") && PutQuoted(&o, timeText) && PutStr(&o, ",\"pid\":") &&
           PutInt(&o, pid) && PutStr(&o, ",\"verb\":") && PutQuoted(&o, verb) &&
           PutStr(&o, ",\"event\":") && PutQuoted(&o, ev->name));
    PutFields(&o, ev, ",\"", "\":");
    return Finish(&o, "}\n", truncatedJson);
}

size_t FormatTraceText(char *out, size_t size, const char *timeText, int64_t pid, const char *verb,
                       const TRACE_EVENT *ev) {
    LINE_OUT o = Begin(out, size);
    o.hexCodes = true;
    (void)(PutStr(&o, timeText) && PutStr(&o, " zeph[") && PutInt(&o, pid) && PutStr(&o, "] ") &&
           PutStr(&o, verb) && Put(&o, " ", 1) && PutStr(&o, ev->name));
    PutFields(&o, ev, " ", "=");
    return Finish(&o, "\n", truncatedText);
}

void FormatTraceTime(int64_t utcMicros, char out[28]) {
    time_t secs = (time_t)(utcMicros / 1000000);
    long micros = (long)(utcMicros % 1000000);
    if (micros < 0) {
        micros += 1000000;
        --secs;
    }
    struct tm tm;
    if (!gmtime_r(&secs, &tm)) memset(&tm, 0, sizeof tm);
    // Each part written as its fixed number of digits: nothing to cut.
    const struct {
        long value;
        int digits;
        char after;
    } parts[] = {{(tm.tm_year + 1900L) % 10000, 4, '-'},
                 {tm.tm_mon + 1L, 2, '-'},
                 {tm.tm_mday, 2, 'T'},
                 {tm.tm_hour, 2, ':'},
                 {tm.tm_min, 2, ':'},
                 {tm.tm_sec, 2, '.'},
                 {micros, 6, 'Z'}};
    char *p = out;
    for (const auto &part : parts) {
        long v = part.value < 0 ? 0 : part.value;
        for (int i = part.digits - 1; i >= 0; --i, v /= 10)
            p[i] = (char)('0' + v % 10);
        p += part.digits;
        *p++ = part.after;
    }
    *p = '\0';
}
