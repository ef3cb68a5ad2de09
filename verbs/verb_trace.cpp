// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verbs' own trace events.
#include <stdio.h>

#include "verbs/verb_trace.h"

int64_t TraceProgramStart(char *const argv[]) {
    if (!TraceOn()) return 0;
    TRACE_EVENT ev;
    TraceBegin(&ev, "program");
    TraceStr(&ev, "program", argv[0]);
    TraceArgv(&ev, "argv", argv);
    TraceEmit(&ev);
    return TraceNowMicros();
}

void TraceProgramEnd(const char *program, int exitStatus, bool exited, int64_t startMicros) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "program");
    TraceStr(&ev, "program", program);
    if (exited)
        TraceInt(&ev, "exit_status", exitStatus);
    else
        TraceStr(&ev, "error",
                 "it did not exit by itself: it could not start, was ended by a "
                 "signal or ran past its wait bound");
    TraceMsSince(&ev, startMicros);
    TraceEmit(&ev);
}

void TraceAppcCall(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    if (!TraceOn()) return;
    char op[8];
    snprintf(op, sizeof op, "0x%04x", (unsigned)opcode);
    TRACE_EVENT ev;
    TraceBegin(&ev, "node_call");
    TraceStr(&ev, "call", "APPC");
    TraceStr(&ev, "opcode", op);
    TraceInt(&ev, "primary_rc", primaryRc);
    TraceInt(&ev, "secondary_rc", secondaryRc);
    TraceEmit(&ev);
    if (primaryRc == 0) return;
    char message[96];
    snprintf(message, sizeof message,
             "the node refused its verb %s (primary 0x%04x, secondary 0x%08x)", op,
             (unsigned)primaryRc, (unsigned)secondaryRc);
    TraceFailure(message, 0);
}

void TraceBadName(const char *field, const char *message) {
    TRACE_EVENT ev;
    if (!TraceFailureBegin(&ev, message)) return;
    TraceStr(&ev, "field", field);
    TraceEmit(&ev);
}

void TraceProgramFailure(const char *message, const char *program, int exitStatus, bool exited,
                         int err) {
    TRACE_EVENT ev;
    if (!TraceFailureBegin(&ev, message)) return;
    TraceStr(&ev, "program", program);
    if (exited) TraceInt(&ev, "exit_status", exitStatus);
    char errText[128];
    TraceErrno(&ev, err, errText, sizeof errText);
    TraceEmit(&ev);
}
