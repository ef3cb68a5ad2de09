// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verbs' own trace events.
#include <stdio.h>

#include "verbs/verb_trace.h"

int64_t TraceProgramStart(char *const argv[]) {
    // This 0 is no clock reading; TraceProgramEnd returns before it uses the value when tracing is
    // off.
    if (!TraceOn()) return 0;
    TRACE_EVENT ev;
    TraceBegin(&ev, "program");
    TraceStr(&ev, "program", argv[0]);
    TraceArgv(&ev, "argv", argv);
    TraceEmit(&ev);
    // Read after the event is emitted, so the time spent writing it does not count towards the
    // program's run.
    return TraceNowMicros();
}

// How the program ended: "exit_status" or "signal" (its number), else
// "error" saying why there is neither: for a start that failed, "errno"
// and its text.
// buf (at least 128 bytes) holds the text until TraceEmit.
static void TraceEndFields(TRACE_EVENT *ev, const SVC_PROGRAM_END *end, char *buf, size_t size) {
    // The kind decides what value means: an exit status, a signal number or an errno.
    switch (end->kind) {
    case SVC_END_EXITED:
        TraceInt(ev, "exit_status", end->value);
        return;
    case SVC_END_SIGNALED:
        TraceInt(ev, "signal", end->value);
        return;
    case SVC_END_NOT_STARTED:
        // An errno of 0 means the start failed without giving a reason, so a fixed text stands in
        // for the system's.
        if (end->value != 0)
            TraceErrno(ev, end->value, buf, size);
        else
            TraceStr(ev, "error", "it could not be started");
        return;
    case SVC_END_PAST_BOUND:
        TraceStr(ev, "error", "it ran past its wait bound and was ended");
        return;
    // Takes SVC_END_LOST and every kind not listed above.
    default:
        TraceStr(ev, "error", "its end could not be learned");
        return;
    }
}

void TraceProgramEnd(const char *program, const SVC_PROGRAM_END *end, int64_t startMicros) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "program");
    TraceStr(&ev, "program", program);
    char text[160];
    TraceEndFields(&ev, end, text, sizeof text);
    TraceMsSince(&ev, startMicros);
    TraceEmit(&ev);
}

void TraceAppcCall(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    if (!TraceOn()) return;
    // Room for "0x", four hex digits and the NUL, 7 bytes in all: opcode 0x1b becomes "0x001b".
    char op[8];
    snprintf(op, sizeof op, "0x%04x", (unsigned)opcode);
    TRACE_EVENT ev;
    TraceBegin(&ev, "node_call");
    TraceStr(&ev, "call", "APPC");
    TraceStr(&ev, "opcode", op);
    TraceInt(&ev, "primary_rc", primaryRc);
    TraceInt(&ev, "secondary_rc", secondaryRc);
    TraceEmit(&ev);
    // Only the primary code decides on a failure event; a secondary code beside a primary 0 shows
    // in the node_call event alone.
    if (primaryRc == 0) return;
    char message[96];
    // At most 71 characters with all hex digits filled in, so 96 bytes hold it uncut.
    snprintf(message, sizeof message,
             "the node refused its verb %s (primary 0x%04x, secondary 0x%08x)", op,
             (unsigned)primaryRc, (unsigned)secondaryRc);
    TraceFailure(message, 0);
}

void TraceBadName(const char *field, const char *message) {
    TraceFailureAbout(message, "field", field, 0);
}

void TraceProgramFailure(const char *message, const char *program, const SVC_PROGRAM_END *end) {
    TRACE_EVENT ev;
    // No TraceOn check is needed here: a false result means no event was begun, and nothing may be
    // added or emitted.
    if (!TraceFailureBegin(&ev, message)) return;
    TraceStr(&ev, "program", program);
    char text[160];
    TraceEndFields(&ev, end, text, sizeof text);
    TraceEmit(&ev);
}
