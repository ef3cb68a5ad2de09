// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The control characters of outside text written as text.
#include "tools/zephctl/report/terminal_text.h"

#include <cstdio>
#include <iostream>

namespace zephctl {

namespace {

bool Write(std::streambuf *out, const char *s, std::streamsize n) {
    return out->sputn(s, n) == n;
}

} // namespace

bool TerminalTextBuf::Put(unsigned char c) {
    char text[8];
    if (pendingC2_) {
        pendingC2_ = false;
        if (c >= 0x80 && c <= 0x9F) {
            snprintf(text, sizeof text, "\\u00%02X", c);
            return Write(out_, text, 6);
        }
        if (!Write(out_, "\xC2", 1)) return false;
        if (c >= 0x80 && c <= 0xBF) {
            const char ch = (char)c;
            return Write(out_, &ch, 1);
        }
    }
    // A continuation byte of the character under way passes; one outside
    // a character in the C1 range is a raw 8-bit control.
    if (continuation_ > 0 && c >= 0x80 && c <= 0xBF) {
        continuation_--;
        const char ch = (char)c;
        return Write(out_, &ch, 1);
    }
    continuation_ = 0;
    if (c == 0xC2) {
        pendingC2_ = true;
        return true;
    }
    if (c >= 0xC3 && c <= 0xF4) continuation_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
        snprintf(text, sizeof text, "\\x%02X", c);
        return Write(out_, text, 4);
    }
    const char ch = (char)c;
    return Write(out_, &ch, 1);
}

TerminalTextBuf::int_type TerminalTextBuf::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    return Put((unsigned char)traits_type::to_char_type(ch)) ? ch : traits_type::eof();
}

// A byte that passes as it is, whatever comes before or after it.
static bool Plain(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
}

std::streamsize TerminalTextBuf::xsputn(const char *s, std::streamsize n) {
    for (std::streamsize i = 0; i < n;) {
        // A run of plain bytes in one write; the rest one by one.
        std::streamsize end = i;
        if (!pendingC2_ && continuation_ == 0)
            while (end < n && Plain((unsigned char)s[end]))
                end++;
        if (end > i) {
            if (!Write(out_, s + i, end - i)) return i;
            i = end;
        } else if (!Put((unsigned char)s[i])) {
            return i;
        } else {
            i++;
        }
    }
    return n;
}

// A 0xC2 still waiting stays: the byte after it may come with the next
// write.
int TerminalTextBuf::sync() {
    return out_->pubsync();
}

void FilterTerminalText() {
    // Never freed: the streams are flushed at exit, after every object of
    // ours is gone.
    static TerminalTextBuf *out = new TerminalTextBuf(std::cout.rdbuf());
    static TerminalTextBuf *err = new TerminalTextBuf(std::cerr.rdbuf());
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
}

} // namespace zephctl
