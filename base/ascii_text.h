// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * ascii_text.h - byte-wise ASCII helpers. Only a-z and A-Z are letters here:
 * bytes of 0x80 and above are never changed or folded, so UTF-8 text passes
 * through intact and no locale is consulted.
 */
#ifndef ZEPH_BASE_ASCII_TEXT_H
#define ZEPH_BASE_ASCII_TEXT_H

#include <stdbool.h>

static inline unsigned char AsciiUpper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c;
}

/* Whole-string comparison without regard to the case of ASCII letters. */
static inline bool AsciiEqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (AsciiUpper((unsigned char)*a) != AsciiUpper((unsigned char)*b)) return false;
    return *a == *b;
}

#endif /* ZEPH_BASE_ASCII_TEXT_H */
