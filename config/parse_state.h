// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * parse_state.h - the state of one response-file parse and the three small
 * operations on its files. Each parse owns one such record, reset whole
 * when it starts; what outlives the parse goes back to the caller in an
 * RSP_PARSE_RESULT.
 */
#ifndef ZEPH_PARSE_STATE_H
#define ZEPH_PARSE_STATE_H

#include <errno.h>
#include <stddef.h>
#include <stdio.h>

#include "config/config.h"
#include "config/keyword_table.h"
#include "services/services.h"
#include "trace/trace.h"

/* A response-file line: at most 383 characters, its '\n' and a NUL. */
#define RSP_LINE_SIZE 385
/* Characters the reader hands out at most for one line, its '\n' included. */
#define RSP_LINE_MAX (RSP_LINE_SIZE - 1)
/* Input files the stack can hold; the parse uses slot 0 only. */
#define RSP_INPUT_STACK_SIZE 10

typedef struct rsp_parse_state {
    RSP_MODE mode;
    const ZEPH_SERVICES *svc; /* the services record, for the whole parse */
    FILE *inputHandleStack[RSP_INPUT_STACK_SIZE];
    int inputHandleStackCursor; /* top slot, -1 when empty */
    FILE *outputHandle;         /* the temporary file; NULL in read mode */
    int parenLevel;             /* nesting level of the line last handled */
    RSP_SECTION section;        /* the recognised section open, or RSP_TOP_LEVEL */
    int foundQvUserCfg, foundLocalCp, foundSnaDefaults, foundKorvel;
    int fileEof, fileError;
    int outputFileNamed;   /* a rewrite got as far as forming outputFileName */
    int lineNumber;        /* lines handed out of the input so far (1-based) */
    const char *outputDir; /* a rewrite's directory, for its trace */
    char inputFileName[RSP_PATH_SIZE];
    char outputFileName[RSP_PATH_SIZE];
    char tempFileName[RSP_PATH_SIZE];
    /* The current line as read, in the reader's buffer: lineLength
       characters, the '\n' last when the line is whole. */
    const char *lineText;
    size_t lineLength;
    char line[RSP_LINE_SIZE];    /* a replacement or added line */
    char keyword[RSP_LINE_SIZE]; /* a handled line's keyword, as spelled */
    char value[RSP_LINE_SIZE];   /* a handled line's value, as read */
} RSP_PARSE_STATE;

/* The whole parse on a record of the caller's (ParseResponseFile's work;
   the tests look at the record afterwards). */
void RunParse(RSP_PARSE_STATE *st, START_ZEPH *vcbP, const char *inputDir, const char *inputConfig,
              const char *outputDir);

/* Copies what outlives the parse from st into result (see
   RSP_PARSE_RESULT). */
void HandBackResult(const RSP_PARSE_STATE *st, RSP_PARSE_RESULT *result);

/* Fresh state: flags clear, level 0, stack empty, no output file. */
void ResetParseState(RSP_PARSE_STATE *st, RSP_MODE mode);

/* The failure events of a read and of a write (parse_fault.cpp), kept
   out of line: they run only when tracing and a file operation failed. */
void TraceReadFault(const RSP_PARSE_STATE *st, int err);
void TraceWriteFault(const RSP_PARSE_STATE *st, int err);
void TraceLineFault(const RSP_PARSE_STATE *st);

/* Reads the next line of the top input file (lineText, lineLength); at its
   end sets fileEof, on a read error fileError. Does nothing once
   fileError is set. Inline: it runs once per line. */
static inline void GetInputLine(RSP_PARSE_STATE *st) {
    if (st->fileError) return;
    st->lineText = nullptr;
    st->lineLength = 0;
    if (st->inputHandleStackCursor < 0 || st->inputHandleStackCursor >= RSP_INPUT_STACK_SIZE ||
        !st->inputHandleStack[st->inputHandleStackCursor]) {
        st->fileError = 1;
        return;
    }
    const ZEPH_SERVICES *svc = st->svc;
    FILE *f = st->inputHandleStack[st->inputHandleStackCursor];
    size_t n = 0;
    const char *text = svc->read_line(svc->context, f, RSP_LINE_MAX, &n);
    if (text && n <= RSP_LINE_MAX) {
        st->lineText = text;
        st->lineLength = n;
        ++st->lineNumber;
        return;
    }
    st->fileEof = svc->stream_eof(svc->context, f) ? 1 : 0;
    st->fileError = svc->stream_error(svc->context, f) ? 1 : 0;
    // Nothing read and neither indicator set: stop rather than loop on.
    if (!st->fileEof && !st->fileError) st->fileError = 1;
    if (st->fileError && TraceOn()) TraceReadFault(st, errno);
}

/* Writes text (length characters and its '\n') to the output file, if one
   is open and no error came before; a failed write sets fileError. */
static inline void PutOutputLine(RSP_PARSE_STATE *st, const char *text, size_t length) {
    if (st->fileError || !st->outputHandle) return;
    // The '\n' becomes the writer's line end.
    if (length == 0 || text[length - 1] != '\n' ||
        st->svc->write_line(st->svc->context, text, length - 1, st->outputHandle) < 0) {
        st->fileError = 1;
        if (TraceOn()) TraceWriteFault(st, errno);
    }
}

/* Closes every input file, top down, and the output file; a failed close
   of the output file sets fileError. */
void CloseFiles(RSP_PARSE_STATE *st);

#endif /* ZEPH_PARSE_STATE_H */
