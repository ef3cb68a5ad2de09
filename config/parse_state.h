/*
 * parse_state.h - the state of one response-file parse and the three small
 * operations on its files. One parse state per process; a parse starts it
 * afresh with ResetParseState.
 */
#ifndef ZEPH_PARSE_STATE_H
#define ZEPH_PARSE_STATE_H

#include <stdio.h>

#include "config.h"

/* A response-file line: at most 383 characters, its '\n' and a NUL. */
#define RSP_LINE_SIZE 385
/* Paths of the parse: at most 260 characters and a NUL. */
#define RSP_PATH_SIZE 261
/* Input files the stack can hold; the parse uses slot 0 only. */
#define RSP_INPUT_STACK_SIZE 10

extern FILE *inputHandleStack[RSP_INPUT_STACK_SIZE];
extern int inputHandleStackCursor; /* top slot, -1 when empty */
extern FILE *outputHandle;         /* the temporary file; NULL in read mode */
extern int parenLevel;
extern int inLocalCp;
extern int inSnaDefaults;
extern int inKorvel;
extern int fileEof;
extern int fileError;
extern char inputFileName[RSP_PATH_SIZE];
extern char line[RSP_LINE_SIZE];
extern char keyword[RSP_LINE_SIZE];
extern char value[RSP_LINE_SIZE];

/* Fresh state: flags clear, level 0, stack empty, no output file.
   outputFileName is left alone (only a rewrite sets it). */
void ResetParseState(void);

/* Reads the next line of the top input file into line; at its end sets
   fileEof, on a read error fileError. Does nothing once fileError is set. */
void GetInputLine(void);

/* Writes line to the output file, if one is open and no error came before;
   a failed write sets fileError. */
void PutOutputLine(void);

/* Closes every input file, top down, and the output file; a failed close
   of the output file sets fileError. */
void CloseFiles(void);

#endif /* ZEPH_PARSE_STATE_H */
