/*
 * response_line.h - how one response-file line is classified and split.
 */
#ifndef ZEPH_RESPONSE_LINE_H
#define ZEPH_RESPONSE_LINE_H

#include <stddef.h>

/* The characters that lead a line or follow an '=' without counting. */
#define RSP_SKIP_SET " \t\n"

/* 1 when the line (after its leading blanks, tabs and line feeds) is empty
   or a comment, which is passed on unchanged. */
int IsPassThroughLine(const char *lineText);

/* Splits a keyword line into kw and val (each of size bytes): the keyword
   runs from the first character that is not a blank, tab or line feed to
   the next blank, tab, line feed or '='; the value starts after the first
   '=' from there, past blanks, tabs and line feeds, and runs to the '\n'
   without its trailing blanks and tabs. 0 done, 1 when either does not
   fit (never the case for a line of the line buffer's size). */
int SplitKeywordLine(const char *lineText, char *kw, size_t kwSize, char *val, size_t valSize);

/* 1 when text cannot stand as a value in a written line: a carriage return
   or a line feed would break the line in two, and a value that begins
   with '(' (after blanks and tabs) would open a nesting level on reading. */
int IsUnwritableValue(const char *text);

#endif /* ZEPH_RESPONSE_LINE_H */
