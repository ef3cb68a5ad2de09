/*
 * response_line.h - how one response-file line is classified and split.
 */
#ifndef ZEPH_RESPONSE_LINE_H
#define ZEPH_RESPONSE_LINE_H

#include <stddef.h>
#include <string.h>

/* Character classes of a line, by byte value: RSP_SKIP for the characters
   that lead a line or follow an '=' without counting (blank, tab, line
   feed), RSP_KEYWORD_END for those that end a keyword (the same, '=' and
   the NUL that ends the text). */
#define RSP_SKIP 1u
#define RSP_KEYWORD_END 2u
extern const unsigned char rspCharClass[256];

static inline int IsRspSkipChar(char c) {
    return rspCharClass[(unsigned char)c] & RSP_SKIP;
}

/* The first character of the line that is not a blank, tab or line feed
   (the terminating NUL for a blank line). */
static inline const char *SkipLeadingBlanks(const char *lineText) {
    const char *p = lineText;
    while (IsRspSkipChar(*p)) // the NUL is no skip character
        ++p;
    return p;
}

/* The line's '\n' when the line is whole: it ends in its one '\n' and
   holds no NUL before it. NULL for a line too long for the buffer, the
   file's last line without a line end, or one with a NUL inside. first is
   SkipLeadingBlanks(lineText). */
static inline const char *FindLineEnd(const char *lineText, const char *first) {
    const char *nl;
    if (*first == '\0')
        nl = (first > lineText && first[-1] == '\n') ? first - 1 : NULL;
    else
        nl = strchr(first, '\n');
    return (nl && nl[1] == '\0') ? nl : NULL;
}

/* 1 when the line, from its first character that counts, is blank or a
   comment, which is passed on unchanged. */
static inline int IsPassThroughLine(const char *first) {
    return *first == '\0' || *first == '*' || *first == ';';
}

/* Splits a keyword line, from its first character that counts up to its
   '\n', into kw and val (each of size bytes): the keyword runs to the next
   blank, tab, line feed or '='; the value starts after the first '=' from
   there, past blanks, tabs and line feeds, and runs to the '\n' without
   its trailing blanks and tabs. 0 done, 1 when either does not fit (never
   the case for a line of the line buffer's size). */
int SplitKeywordLine(const char *first, const char *lineEnd, char *kw, size_t kwSize, char *val,
                     size_t valSize);

/* 1 when text cannot stand as a value in a written line: a carriage return
   or a line feed would break the line in two, and a value that begins
   with '(' (after blanks and tabs) would open a nesting level on reading. */
int IsUnwritableValue(const char *text);

#endif /* ZEPH_RESPONSE_LINE_H */
