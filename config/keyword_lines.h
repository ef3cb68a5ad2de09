// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * keyword_lines.h - the keyword table at work on single lines: finding a
 * line's row, reading its value into a START_ZEPH block, formatting its
 * replacement, and formatting the lines added when the file lacks them.
 */
#ifndef ZEPH_KEYWORD_LINES_H
#define ZEPH_KEYWORD_LINES_H

#include <stddef.h>
#include <stdint.h>

#include "config/keyword_table.h"

/* The row of keyword kw (len characters, not terminated) in section: a
   section opener or the user configuration at the top level, a handled
   keyword inside a recognised section. NULL when the line is not one
   the parse acts on. */
const RSP_KEYWORD *FindKeyword(RSP_SECTION section, const char *kw, size_t len);

/* Read mode: puts val into the block's field for row. */
void ReadKeywordValue(START_ZEPH *vcbP, const RSP_KEYWORD *row, const char *val);

/* Rewrite mode: formats the replacement line of row into out (a string
   ending in '\n'), with the keyword as spelled in the input. Its length,
   or -1 when the block's value cannot be written as one line or the line
   does not fit out. */
int FormatKeywordLine(const START_ZEPH *vcbP, const RSP_KEYWORD *row, const char *spelling,
                      char *out, size_t outSize);

/* The added user-configuration line, the added KORVEL section's opening
   line, or one of its lines: "      SPELLING=value\n" for a row of the
   section. Its length, or -1 when the value cannot be written or the line
   does not fit. */
int FormatAddedLine(const START_ZEPH *vcbP, const RSP_KEYWORD *row, char *out, size_t outSize);

/* Converts a value as the standard atoi does (leading white space, a sign,
   digits up to the first non-digit, 0 without digits) and keeps the low
   16 bits; overlong digit runs wrap instead of overflowing. */
uint16_t ConvertTimerValue(const char *val);

#endif /* ZEPH_KEYWORD_LINES_H */
