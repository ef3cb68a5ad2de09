// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ParseConfig: walks a response file line by line. Read mode fills a
// START_ZEPH block from it; rewrite mode copies it into a temporary file
// with the ZEPH values put in, adds what is missing, and then puts the
// result in place of ZEPH.RSP in one atomic step, so that ZEPH.RSP is
// always either the old file or the new one.
//
// Lines are handled where the reader holds them and written from there:
// only a replaced or added line is formatted into the state's own line
// buffer. Most lines of a node's file lie in sections the parse does not
// recognise; of those only the nesting counts, so they get the two checks
// it needs and nothing else.
#include <errno.h>
#include <string.h>

#include "base/block_fields.h"
#include "config/config_path.h"
#include "config/keyword_lines.h"
#include "config/config_status.h"
#include "config/parse_fault.h"
#include "services/services.h"
#include "config/parse_state.h"
#include "config/response_line.h"

// ZEPH.RSP is never more readable than the file it is made from: the new
// file takes the input's read and write bits (under the umask), and its
// owner may always write it. Should the input's mode be unknown, only the
// owner may read it.
static uint32_t NewFileMode(const RSP_PARSE_STATE *st, FILE *input) {
    uint32_t mode = 0600;
    if (st->svc->stream_mode(st->svc->context, input, &mode) != 0) mode = 0600;
    return (mode & 0666) | 0200;
}

static void FailParse(RSP_PARSE_STATE *st, START_ZEPH *vcbP) {
    SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
    CloseFiles(st);
}

// The trace's failure event, then the failure.
static void FailParseWith(RSP_PARSE_STATE *st, START_ZEPH *vcbP, RSP_FAULT fault, int err) {
    TraceParseFault(st, fault, err);
    FailParse(st, vcbP);
}

// A rewrite that fails once its temporary file exists removes that file
// (a full file system must not stay full): the directory is left holding
// what it held before.
static void FailRewrite(RSP_PARSE_STATE *st, START_ZEPH *vcbP) {
    FailParse(st, vcbP);
    if (st->tempFileName[0]) st->svc->remove_file(st->svc->context, st->tempFileName);
}

static int *FoundFlagOf(RSP_PARSE_STATE *st, RSP_SECTION section) {
    switch (section) {
    case RSP_LOCAL_CP:
        return &st->foundLocalCp;
    case RSP_SNA_DEFAULTS:
        return &st->foundSnaDefaults;
    case RSP_KORVEL:
        return &st->foundKorvel;
    default:
        return nullptr;
    }
}

// Rewrite mode: the replacement of a handled line, formatted into `line`
// with the keyword as spelled. The nesting count follows the line as
// read, so a replaced line whose value opened a level would leave the new
// file with one '(' fewer than the count: such a rewrite fails instead.
// CONFIG_OK done, CONFIG_FAILED failure.
static CONFIG_STATUS ReplaceLine(RSP_PARSE_STATE *st, const START_ZEPH *vcbP,
                                 const RSP_KEYWORD *row, const char *first, size_t kwLen, int opens,
                                 const char **out, size_t *outLen) {
    if (opens) {
        TraceParseFault(st, RSP_FAULT_VALUE_OPENS, 0);
        return CONFIG_FAILED;
    }
    memcpy(st->keyword, first, kwLen); // kwLen < RSP_LINE_SIZE: it lies in a line
    st->keyword[kwLen] = '\0';
    int n = FormatKeywordLine(vcbP, row, st->keyword, st->line, sizeof st->line);
    if (n < 0) {
        TraceParseFault(st, RSP_FAULT_VALUE_UNWRITABLE, 0);
        return CONFIG_FAILED;
    }
    *out = st->line;
    *outLen = (size_t)n;
    return CONFIG_OK;
}

// A keyword line where the parse acts: at the top level (level 0, no
// recognised section) or inside a recognised section. CONFIG_OK done, CONFIG_FAILED failure.
static CONFIG_STATUS ActOnKeyword(RSP_PARSE_STATE *st, START_ZEPH *vcbP, const char *first,
                                  const char *v, const char *lineEnd, const char **out,
                                  size_t *outLen) {
    const char *kwEnd = FindKeywordEnd(first);
    size_t kwLen = (size_t)(kwEnd - first);
    const RSP_KEYWORD *row = FindKeyword(st->section, first, kwLen);
    int opens = *v == '(';
    if (st->section == RSP_TOP_LEVEL) {
        if (!row) return CONFIG_OK;
        if (row->kind == RSP_OPENS_SECTION) {
            st->section = row->opens;
            *FoundFlagOf(st, row->opens) = 1;
            return CONFIG_OK;
        }
        st->foundQvUserCfg = 1; // the one other top-level row
        if (st->mode == RSP_READ) return CONFIG_OK;
        return ReplaceLine(st, vcbP, row, first, kwLen, opens, out, outLen);
    }
    if (!row) {
        if (*first == ')' && st->parenLevel == 1) st->section = RSP_TOP_LEVEL;
        return CONFIG_OK;
    }
    if (st->mode == RSP_REWRITE)
        return ReplaceLine(st, vcbP, row, first, kwLen, opens, out, outLen);
    if (CopyValue(v, lineEnd, st->value, sizeof st->value) != CONFIG_OK) {
        TraceParseFault(st, RSP_FAULT_VALUE_UNREADABLE, 0);
        return CONFIG_FAILED;
    }
    ReadKeywordValue(vcbP, row, st->value);
    return CONFIG_OK;
}

// Handles the current line and writes it, or its replacement. CONFIG_OK done,
// CONFIG_FAILED failure.
static CONFIG_STATUS HandleLine(RSP_PARSE_STATE *st, START_ZEPH *vcbP) {
    const char *text = st->lineText;
    size_t len = st->lineLength;
    // Too long, the last line without a line end, or cut at a NUL.
    if (len == 0 || text[len - 1] != '\n') {
        if (TraceOn()) TraceLineFault(st);
        return CONFIG_FAILED;
    }
    const char *lineEnd = text + len - 1;
    // Six blanks, the indentation a node writes, are taken in one compare.
    const char *first = text;
    if (len > 6 && memcmp(first, "      ", 6) == 0) first += 6;
    first = SkipLeadingBlanks(first);
    if (IsPassThroughLine(first)) {
        PutOutputLine(st, text, len);
        return CONFIG_OK;
    }
    // The keyword holds no '=', so the first '=' of the line is the one
    // after the keyword.
    const char *v = FindValue(first, lineEnd);
    const char *out = text;
    size_t outLen = len;
    if ((st->section != RSP_TOP_LEVEL || st->parenLevel == 0) &&
        ActOnKeyword(st, vcbP, first, v, lineEnd, &out, &outLen) != CONFIG_OK)
        return CONFIG_FAILED;

    // Nesting follows the line as read, not its replacement.
    if (*v == '(') {
        ++st->parenLevel;
    } else if (*first == ')') {
        if (--st->parenLevel < 0) {
            TraceParseFault(st, RSP_FAULT_CLOSE_UNOPENED, 0);
            return CONFIG_FAILED;
        }
    }
    PutOutputLine(st, out, outLen);
    return CONFIG_OK;
}

// Reads every line of the input stack. CONFIG_OK done, CONFIG_FAILED failure.
static CONFIG_STATUS ReadAllLines(RSP_PARSE_STATE *st, START_ZEPH *vcbP) {
    const ZEPH_SERVICES *svc = st->svc;
    while (st->inputHandleStackCursor >= 0) {
        GetInputLine(st);
        while (!st->fileEof && !st->fileError) {
            if (HandleLine(st, vcbP) != CONFIG_OK) return CONFIG_FAILED;
            GetInputLine(st);
        }
        if (st->fileError) return CONFIG_FAILED;
        FILE *&slot = st->inputHandleStack[st->inputHandleStackCursor];
        svc->close_stream(svc->context, slot);
        slot = nullptr;
        --st->inputHandleStackCursor;
        st->fileEof = 0;
    }
    return CONFIG_OK;
}

static CONFIG_STATUS PutAddedLine(RSP_PARSE_STATE *st, const START_ZEPH *vcbP,
                                  const RSP_KEYWORD *row) {
    int n = FormatAddedLine(vcbP, row, st->line, sizeof st->line);
    if (n < 0) {
        TraceParseFault(st, RSP_FAULT_VALUE_UNWRITABLE, 0);
        return CONFIG_FAILED;
    }
    PutOutputLine(st, st->line, (size_t)n);
    return CONFIG_OK;
}

// Rewrite mode: the user-configuration line and the KORVEL section where
// the file had none, in table order, each section with its rows' added
// lines. CONFIG_OK done, CONFIG_FAILED failure.
static CONFIG_STATUS AddMissingLines(RSP_PARSE_STATE *st, const START_ZEPH *vcbP) {
    if (!st->outputHandle) return CONFIG_OK;
    for (const RSP_KEYWORD &top : rspKeywords) {
        if (top.section != RSP_TOP_LEVEL || !top.added) continue;
        if (top.kind == RSP_USER_CONFIG) {
            if (!st->foundQvUserCfg && PutAddedLine(st, vcbP, &top) != CONFIG_OK)
                return CONFIG_FAILED;
            continue;
        }
        if (*FoundFlagOf(st, top.opens)) continue;
        if (PutAddedLine(st, vcbP, &top) != CONFIG_OK) return CONFIG_FAILED;
        for (const RSP_KEYWORD &row : rspKeywords)
            if (row.section == top.opens && row.added && PutAddedLine(st, vcbP, &row) != CONFIG_OK)
                return CONFIG_FAILED;
        PutOutputLine(st, ")\n", 2);
    }
    return st->fileError ? CONFIG_FAILED : CONFIG_OK;
}

void RunParse(RSP_PARSE_STATE *st, START_ZEPH *vcbP, const char *inputDir, const char *inputConfig,
              const char *outputDir) {
    ResetParseState(st, outputDir ? RSP_REWRITE : RSP_READ);
    if (!vcbP) return;
    const ZEPH_SERVICES *svc = st->svc;
    st->outputDir = outputDir;

    // An empty directory would put the files at the root of the file system.
    if (!inputDir || !*inputDir || !inputConfig ||
        FormConfigPath(st->inputFileName, sizeof st->inputFileName, inputDir, inputConfig,
                       ".RSP") != CONFIG_OK) {
        TraceParseFault(st, inputDir && *inputDir ? RSP_FAULT_INPUT_PATH : RSP_FAULT_NO_DIRECTORY,
                        0);
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    errno = 0;
    st->inputHandleStack[0] = svc->open_read(svc->context, st->inputFileName);
    if (!st->inputHandleStack[0]) {
        TraceParseFault(st, RSP_FAULT_OPEN_INPUT, errno);
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return;
    }
    st->inputHandleStackCursor = 0;

    if (st->mode == RSP_REWRITE) {
        st->outputFileNamed = 1;
        if (!*outputDir || FormConfigPath(st->outputFileName, sizeof st->outputFileName, outputDir,
                                          "ZEPH", ".RSP") != CONFIG_OK) {
            st->outputFileName[0] = '\0';
            FailParseWith(st, vcbP, RSP_FAULT_OUTPUT_PATH, 0);
            return;
        }
        // Named, created and opened in one step: no other file can take its place.
        errno = 0;
        st->outputHandle = svc->create_temp(svc->context, outputDir, "ZEPH",
                                            NewFileMode(st, st->inputHandleStack[0]),
                                            st->tempFileName, sizeof st->tempFileName);
        if (!st->outputHandle) {
            st->tempFileName[0] = '\0';
            FailParseWith(st, vcbP, RSP_FAULT_CREATE_TEMP, errno);
            return;
        }
        st->tempFileName[sizeof st->tempFileName - 1] = '\0';
    }

    if (ReadAllLines(st, vcbP) != CONFIG_OK) {
        FailRewrite(st, vcbP);
        return;
    }
    if (st->parenLevel != 0) TraceParseFault(st, RSP_FAULT_LEFT_OPEN, 0);
    if (st->parenLevel != 0 || AddMissingLines(st, vcbP) != CONFIG_OK) {
        FailRewrite(st, vcbP);
        return;
    }
    // The new content is on disk before it takes the place of ZEPH.RSP.
    errno = 0;
    if (st->outputHandle && svc->flush_to_disk(svc->context, st->outputHandle) != 0) {
        TraceParseFault(st, RSP_FAULT_FLUSH, errno);
        FailRewrite(st, vcbP);
        return;
    }
    errno = 0;
    CloseFiles(st);
    if (st->mode == RSP_READ) return;
    if (st->fileError) {
        TraceParseFault(st, RSP_FAULT_CLOSE, errno);
        FailRewrite(st, vcbP);
        return;
    }
    // After the rename the temporary name is gone.
    errno = 0;
    if (svc->replace_file(svc->context, st->tempFileName, st->outputFileName) != 0) {
        TraceParseFault(st, RSP_FAULT_REPLACE, errno);
        FailRewrite(st, vcbP);
    }
}

void HandBackResult(const RSP_PARSE_STATE *st, RSP_PARSE_RESULT *result) {
    if (!result) return;
    result->foundQvUserCfg = st->foundQvUserCfg;
    result->foundLocalCp = st->foundLocalCp;
    result->foundSnaDefaults = st->foundSnaDefaults;
    result->foundKorvel = st->foundKorvel;
    memcpy(result->inputFileName, st->inputFileName, sizeof result->inputFileName);
    if (st->outputFileNamed)
        memcpy(result->outputFileName, st->outputFileName, sizeof result->outputFileName);
}

void ParseResponseFile(START_ZEPH *vcbP, const char *inputDir, const char *inputConfig,
                       const char *outputDir, RSP_PARSE_RESULT *result) {
    if (!vcbP) return;
    RSP_PARSE_STATE st;
    RunParse(&st, vcbP, inputDir, inputConfig, outputDir);
    HandBackResult(&st, result);
}

void ParseConfig(START_ZEPH *vcbP, const char *configPath, const char *inputConfig, RSP_MODE mode,
                 RSP_PARSE_RESULT *result) {
    // The output always goes beside the input, as ZEPH.RSP.
    ParseResponseFile(vcbP, configPath, inputConfig, mode == RSP_REWRITE ? configPath : nullptr,
                      result);
}
