// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// terminal_text.h - what zephctl writes on standard output and standard
// error carries no control sequence: every text from outside (a file's
// key, a path, a value, a program's message) reaches the terminal as
// characters, never as a command to it.
#pragma once

#include <streambuf>

namespace zephctl {

// A stream buffer that passes every byte on to out, but the controls
// written as text: C0 controls other than tab and line feed, DEL, and the
// raw 8-bit C1 controls (a byte 0x80 to 0x9F that is not part of a UTF-8
// character) as \xHH; the C1 controls of UTF-8 (U+0080 to U+009F, C2 80
// to C2 9F) as \u00HH. It keeps no buffer of its own, so its writes stay in order with
// those made to the stream beneath.
class TerminalTextBuf : public std::streambuf {
  public:
    explicit TerminalTextBuf(std::streambuf *out) : out_(out) {}

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

  private:
    bool Put(unsigned char c);
    std::streambuf *out_;
    bool pendingC2_ = false; // a 0xC2 whose next byte decides
    int continuation_ = 0;   // continuation bytes the UTF-8 character under way has left
};

// Puts the filter under std::cout and std::cerr, for the whole process.
void FilterTerminalText();

} // namespace zephctl
