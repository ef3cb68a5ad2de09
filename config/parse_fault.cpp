// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The failure event of a parse: one sentence per fault, the file it
// concerns and the line where the fault is a line's.
#include "config/parse_fault.h"
#include "trace/trace.h"

namespace {

enum FaultFile { IN_INPUT, IN_OUTPUT_DIR, IN_TEMP, IN_OUTPUT };

typedef struct fault_text {
    const char *message;
    FaultFile file;
    bool line;
} FAULT_TEXT;

// In the order of RSP_FAULT.
const FAULT_TEXT faultTexts[] = {
    {"no configuration directory is given (the profile's QVCONFIGPATH is empty)", IN_INPUT, false},
    {"the configuration directory and the configuration's name make a path longer than 260 "
     "characters",
     IN_INPUT, false},
    {"the response file cannot be opened as a regular file", IN_INPUT, false},
    {"the path of ZEPH.RSP in the configuration directory would be longer than 260 characters",
     IN_OUTPUT_DIR, false},
    {"a new file cannot be created in the configuration directory", IN_OUTPUT_DIR, false},
    {"the response file cannot be read", IN_INPUT, true},
    {"a line of the response file is longer than 383 characters", IN_INPUT, true},
    {"the last line of the response file has no line end", IN_INPUT, true},
    {"a line of the response file holds a NUL character", IN_INPUT, true},
    {"the response file closes a section with ')' where none is open", IN_INPUT, true},
    {"the response file ends inside a section (a '(' without its ')')", IN_INPUT, true},
    {"a value that START_ZEPH replaces opens a section in the response file", IN_INPUT, true},
    {"a value of the response file cannot be read", IN_INPUT, true},
    {"a value of the request cannot be written into a response file", IN_INPUT, true},
    {"the new response file cannot be written (is the file system full?)", IN_TEMP, false},
    {"the new response file cannot be flushed to disk", IN_TEMP, false},
    {"the new response file cannot be closed", IN_TEMP, false},
    {"the new response file cannot take the place of ZEPH.RSP", IN_OUTPUT, false},
};
static_assert(sizeof faultTexts / sizeof faultTexts[0] == RSP_FAULT_REPLACE + 1,
              "one text per fault");

} // namespace

void TraceParseFault(const RSP_PARSE_STATE *st, RSP_FAULT fault, int err) {
    const FAULT_TEXT &text = faultTexts[fault];
    TRACE_EVENT ev;
    if (!TraceFailureBegin(&ev, text.message)) return;
    switch (text.file) {
    case IN_INPUT:
        if (st->inputFileName[0]) TraceStr(&ev, "file", st->inputFileName);
        break;
    case IN_OUTPUT_DIR:
        if (st->outputDir) TraceStr(&ev, "file", st->outputDir);
        break;
    case IN_TEMP:
        TraceStr(&ev, "file", st->tempFileName[0] ? st->tempFileName : st->outputFileName);
        break;
    case IN_OUTPUT:
        TraceStr(&ev, "file", st->outputFileName);
        break;
    }
    // A read that failed was reading the line after the last one handed out.
    int64_t line = st->lineNumber + (fault == RSP_FAULT_READ ? 1 : 0);
    if (text.line && line > 0) TraceInt(&ev, "line", line);
    char errText[128];
    TraceErrno(&ev, err, errText, sizeof errText);
    TraceEmit(&ev);
}

void TraceReadFault(const RSP_PARSE_STATE *st, int err) {
    TraceParseFault(st, RSP_FAULT_READ, err);
}

void TraceWriteFault(const RSP_PARSE_STATE *st, int err) {
    TraceParseFault(st, RSP_FAULT_WRITE, err);
}

// The line handed out has no line end: cut at the reader's bound, the
// file's last line, or cut at a NUL.
void TraceLineFault(const RSP_PARSE_STATE *st) {
    RSP_FAULT fault = RSP_FAULT_NUL;
    if (st->lineLength >= RSP_LINE_MAX)
        fault = RSP_FAULT_LINE_TOO_LONG;
    else if (st->inputHandleStackCursor >= 0 && st->inputHandleStackCursor < RSP_INPUT_STACK_SIZE &&
             st->inputHandleStack[st->inputHandleStackCursor] &&
             st->svc->stream_eof(st->svc->context,
                                 st->inputHandleStack[st->inputHandleStackCursor]))
        fault = RSP_FAULT_NO_LINE_END;
    TraceParseFault(st, fault, 0);
}
