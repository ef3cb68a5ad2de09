// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The characters of SNA names, shared by the two name checks.
#ifndef ZEPH_NAME_CHARS_H
#define ZEPH_NAME_CHARS_H

#include <string.h>

// "$@#", the capitals and the digits, then the NUL byte, which counts as a
// name character too: names may be padded with NULs.
static const char asciiAChars[] = "$@#ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

static inline bool IsNameChar(unsigned char c) {
    return memchr(asciiAChars, c, sizeof asciiAChars) != nullptr;
}

static inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

#endif /* ZEPH_NAME_CHARS_H */
