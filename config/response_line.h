// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * response_line.h - how one response-file line is classified and split.
 * A line is handled in place, as the reader hands it out: its characters
 * and the '\n' that ends it (a line without one never gets this far), so
 * every scan here is bounded by that '\n'.
 */
#ifndef ZEPH_RESPONSE_LINE_H
#define ZEPH_RESPONSE_LINE_H

#include <stdbool.h>
#include <stddef.h>
#include <string.h>

#include "config/config_status.h"

/* Character classes of a line, by byte value: RSP_SKIP for the characters
   that lead a line or follow an '=' without counting (blank, tab, line
   feed), RSP_KEYWORD_END for those that end a keyword (the same, '=' and
   NUL). */
#define RSP_SKIP 1u
#define RSP_KEYWORD_END 2u
extern const unsigned char rspCharClass[256];

/* The first character that is not a blank or a tab; the line's '\n' for a
   blank line. */
static inline const char *SkipLeadingBlanks(const char *p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

/* True when the line, from its first character that counts, is blank or a
   comment, which is passed on unchanged. */
static inline bool IsPassThroughLine(const char *first) {
    return *first == '\n' || *first == '*' || *first == ';';
}

/* The end of the keyword that starts at first: the next blank, tab, line
   feed or '='. */
static inline const char *FindKeywordEnd(const char *first) {
    const char *p = first;
    while (!(rspCharClass[(unsigned char)*p] & RSP_KEYWORD_END))
        ++p;
    return p;
}

/* The start of the line's value: past the first '=' from kwEnd on and the
   blanks, tabs and line feeds after it; lineEnd (the '\n') when the line
   has no '=' or nothing after it. */
static inline const char *FindValue(const char *kwEnd, const char *lineEnd) {
    const char *eq = (const char *)memchr(kwEnd, '=', (size_t)(lineEnd - kwEnd));
    if (!eq) return lineEnd;
    const char *v = eq + 1;
    while (v < lineEnd && (rspCharClass[(unsigned char)*v] & RSP_SKIP))
        ++v;
    return v;
}

/* Copies the value that starts at v (FindValue) into val (size bytes),
   without its trailing blanks and tabs. CONFIG_OK, or CONFIG_FAILED when
   it does not fit (never the case for a line of the line buffer's size). */
CONFIG_STATUS CopyValue(const char *v, const char *lineEnd, char *val, size_t size);

/* True when text cannot stand as a value in a written line: a carriage return
   or a line feed would break the line in two, and a value that begins
   with '(' (after blanks and tabs) would open a nesting level on reading. */
bool IsUnwritableValue(const char *text);

#endif /* ZEPH_RESPONSE_LINE_H */
