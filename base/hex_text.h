// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * hex_text.h - the hexadecimal spelling of bytes in the stand-in node's
 * state records: two upper-case digits a byte; digits of either case read.
 */
#ifndef ZEPH_BASE_HEX_TEXT_H
#define ZEPH_BASE_HEX_TEXT_H

#include <stddef.h>

/* The two digits of byte c into out[0], out[1]. */
void HexSpellByte(unsigned char c, char out[2]);
/* The value of a hex digit, or -1. */
int HexDigitValue(char c);
/* Reads exactly n bytes from 2n digits at text; 0, or -1 (length or digit). */
int HexReadBytes(const char *text, size_t textLen, unsigned char *bytes, size_t n);

#endif /* ZEPH_BASE_HEX_TEXT_H */
