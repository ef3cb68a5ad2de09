// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verbs' own trace events.
#include <stdio.h>
#include <string.h>

#include "verbs/verb_trace.h"

namespace {

// The node's codes by name, from the one list of return codes.
typedef struct node_code_name {
    uint32_t value;
    const char *name;
    const char *meaning;
} NODE_CODE_NAME;

constexpr NODE_CODE_NAME nodeSecondaries[] = {
#define NODE_SECONDARY(name, value, meaning) {value, #name, meaning},
#include "api/return_codes.def"
};

// The node's secondary codes are one per cause, each unique across its
// primary codes: the secondary alone names the cause.
const NODE_CODE_NAME *FindNodeCode(uint32_t secondaryRc) {
    for (const NODE_CODE_NAME &c : nodeSecondaries)
        if (c.value == secondaryRc && secondaryRc != 0) return &c;
    return nullptr;
}

} // namespace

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
    char op[8];
    snprintf(op, sizeof op, "0x%04x", (unsigned)opcode);
    TRACE_EVENT ev;
    TraceBegin(&ev, "node_call");
    TraceStr(&ev, "call", "APPC");
    TraceStr(&ev, "opcode", op);
    TraceCodes(&ev, primaryRc, secondaryRc);
    TraceEmit(&ev);
    if (primaryRc == 0) return;
    const NODE_CODE_NAME *code = FindNodeCode(secondaryRc);
    char message[256];
    if (code)
        snprintf(message, sizeof message,
                 "the node refused its verb %s: %s, %s (primary 0x%04x, secondary 0x%08x)", op,
                 code->name, code->meaning, (unsigned)primaryRc, (unsigned)secondaryRc);
    else
        snprintf(message, sizeof message,
                 "the node refused its verb %s (primary 0x%04x, secondary 0x%08x, a code of "
                 "its own)",
                 op, (unsigned)primaryRc, (unsigned)secondaryRc);
    TRACE_EVENT failure;
    if (!TraceFailureBegin(&failure, message)) return;
    if (code) TraceStr(&failure, "code", code->name);
    TraceEmit(&failure);
}

// True when a field meant to hold EBCDIC holds ASCII text: every byte
// below 0x80 and at least one ASCII letter or digit. Every EBCDIC letter
// and digit is 0x81 or above, so a name in EBCDIC never looks so.
static bool LooksLikeAscii(const unsigned char *field, size_t size) {
    bool alnum = false;
    for (size_t i = 0; i < size; ++i) {
        if (field[i] >= 0x80) return false;
        unsigned char c = field[i];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            alnum = true;
    }
    return alnum;
}

void TraceBadName(const char *field, const char *message, const unsigned char *raw, size_t size) {
    TRACE_EVENT ev;
    if (!TraceFailureBegin(&ev, message)) return;
    TraceStr(&ev, "field", field);
    // The commonest mistake of a C caller: the name copied in as ASCII.
    char ascii[32];
    if (raw && size < sizeof ascii && LooksLikeAscii(raw, size)) {
        memcpy(ascii, raw, size);
        ascii[size] = '\0';
        TraceStr(&ev, "hint",
                 "the field holds ASCII text; name fields are EBCDIC (ZEPHEBCD.h converts)");
        TraceStr(&ev, "as_ascii", ascii);
    }
    TraceEmit(&ev);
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
