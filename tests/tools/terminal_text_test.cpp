// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// The filter under zephctl's standard streams: controls written as text,
// everything else byte for byte, also when a C1 control's two bytes come
// in two writes.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zephctl/report/terminal_text.h"

using zephctl::TerminalTextBuf;

namespace {

std::string Filtered(const std::vector<std::string> &writes) {
    std::stringstream out;
    TerminalTextBuf filter(out.rdbuf());
    std::ostream os(&filter);
    for (const std::string &w : writes) {
        if (w.size() == 1)
            os.put(w[0]); // one byte: the overflow path
        else
            os << w; // the bulk path
        os.flush();
    }
    return out.str();
}

TEST(TerminalText, ControlsAreWrittenAsText) {
    struct Case {
        const char *what;
        std::vector<std::string> writes;
        std::string shown;
    } cases[] = {
        {"plain text, tab and line feed", {"a\tb c\n"}, "a\tb c\n"},
        {"CSI by ESC", {"\x1b[2Jx"}, "\\x1B[2Jx"},
        {"OSC with BEL", {"\x1b]0;t\x07"}, "\\x1B]0;t\\x07"},
        {"CR, backspace, DEL", {"a\rb\bc\x7F"}, "a\\x0Db\\x08c\\x7F"},
        {"a C1 CSI",
         {"a\xC2\x9B"
          "2J"},
         "a\\u009B2J"},
        {"a C1 control split over two writes", {"a\xC2", "\x9B", "b"}, "a\\u009Bb"},
        {"byte by byte", {"\xC2", "\x85"}, "\\u0085"},
        {"U+00A0 and U+00E9 stay", {"\xC2\xA0\xC3\xA9"}, "\xC2\xA0\xC3\xA9"},
        {"U+00A0 split stays", {"\xC2", "\xA0"}, "\xC2\xA0"},
        {"a stray C2 before ESC", {"\xC2\x1b"}, "\xC2\\x1B"},
        {"bytes of no character stay", {"\xFF\xFE"}, "\xFF\xFE"},
        {"a raw 8-bit CSI",
         {"a\x9B"
          "2J"},
         "a\\x9B2J"},
        {"a raw NEL after a character", {"\xC3\xA9\x85"}, "\xC3\xA9\\x85"},
        {"0x9B inside a character stays", {"\xC4\x9B \xE2\x9C\x9B"}, "\xC4\x9B \xE2\x9C\x9B"},
        {"a character split over writes stays", {"\xE2", "\x9C", "\x9B"}, "\xE2\x9C\x9B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Filtered(c.writes), c.shown);
    }
}

} // namespace
