// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Hexadecimal digits of bytes, both ways.
#include "base/hex_text.h"

// Spells bytes as digit pairs, high half first, and reads them back, HexReadBytes taking each
// digit's value from HexDigitValue.
void HexSpellByte(unsigned char c, char out[2]) {
    static const char digits[] = "0123456789ABCDEF";
    out[0] = digits[c >> 4];
    out[1] = digits[c & 0x0F];
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int HexReadBytes(const char *text, size_t textLen, unsigned char *bytes, size_t n) {
    if (textLen != 2 * n) return -1;
    for (size_t i = 0; i < n; ++i) {
        int hi = HexDigitValue(text[2 * i]), lo = HexDigitValue(text[2 * i + 1]);
        // Bytes before the bad digit are already stored, so after -1 the output may be partly
        // filled.
        if (hi < 0 || lo < 0) return -1;
        // "2F" gives 2 * 16 + 15 = 47.
        bytes[i] = (unsigned char)(hi * 16 + lo);
    }
    return 0;
}
