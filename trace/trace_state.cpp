// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verb in progress and its trace targets. One record per process:
// verbs run one at a time under ZEPHAPI's entry lock, which also orders
// every access to the record; outside a verb it is inactive and nothing
// is written.
#include <stdio.h>
#include <string.h>

#include "services/services.h"
#include "trace/trace.h"
#include "trace/trace_sink.h"

namespace {

enum { TARGET_TEXT, TARGET_JSON, TARGET_COUNT };

typedef struct trace_state {
    bool active;
    bool failureWritten;
    int fd[TARGET_COUNT];         /* -1: off */
    bool owned[TARGET_COUNT];     /* opened here, closed at the verb's end */
    bool failed[TARGET_COUNT];    /* a line failed: no more lines to it */
    int64_t dropped;              /* lines the failed targets missed */
    int64_t missed[TARGET_COUNT]; /* lines each target missed */
    char verb[24];
    int64_t pid;
    int64_t startMicros; /* monotonic */
} TRACE_STATE;

TRACE_STATE state = {false, false, {-1, -1}, {false, false}, {false, false}, 0, {0, 0}, "", 0, 0};

// Lines a caller's descriptor target missed in earlier verbs, none of whose
// lines reached it to say so (a terminal that a background caller may not
// write to, a reader that stalled): said once, by the first line of a later
// verb that reaches that descriptor ("lines_dropped_earlier").
int64_t unsaid[TARGET_COUNT] = {0, 0};
int unsaidFd[TARGET_COUNT] = {-1, -1};

// The caller's sink (trace_sink.h): set outside any verb, read by each.
TRACE_SINK sink = nullptr;
void *sinkContext = nullptr;

void OpenTarget(const ZEPH_SERVICES *svc, int which, const char *value) {
    state.fd[which] = -1;
    state.owned[which] = false;
    int fd = -1;
    switch (ParseTraceTarget(value, &fd)) {
    case TRACE_TARGET_OFF:
        return;
    case TRACE_TARGET_FD:
        // Closed when the verb starts: off, or a file the verb opens
        // could take the number and get lines meant for the caller.
        if (svc->fd_writable(svc->context, fd)) state.fd[which] = fd;
        return;
    case TRACE_TARGET_PATH:
        fd = svc->open_append(svc->context, value);
        if (fd < 0) return; // an unusable target changes nothing
        state.fd[which] = fd;
        state.owned[which] = true;
        return;
    }
}

// A target that failed a line, or did not take it in time, gets no more
// of this verb (so a stalled reader costs the verb one wait); the lines it
// missed are counted in "verb_end".
void WriteLine(const ZEPH_SERVICES *svc, int which, const char *line, size_t len) {
    if (!state.failed[which] &&
        svc->write_fd(svc->context, state.fd[which], line, len) == (long)len)
        return;
    state.failed[which] = true;
    state.dropped++;
    state.missed[which]++;
}

void AddField(TRACE_EVENT *ev, const TRACE_FIELD &f) {
    if (ev->count >= TRACE_FIELDS_MAX) {
        ev->dropped = true;
        return;
    }
    ev->fields[ev->count++] = f;
}

} // namespace

// Opens the bracket: the variables' targets when fromEnvironment, the
// sink when one is set; inactive when neither has a target.
static void StartBracket(const char *verb, bool fromEnvironment) {
    const ZEPH_SERVICES *svc = GetServices();
    static const char *const names[TARGET_COUNT] = {ZEPH_TRACE_TEXT_VAR, ZEPH_TRACE_EVENT_VAR};
    const char *values[TARGET_COUNT] = {nullptr, nullptr};
    if (fromEnvironment) svc->read_env(svc->context, names, values, TARGET_COUNT);
    // Off, the common case: nothing more to do than say so.
    if (!sink && (!values[0] || !values[0][0]) && (!values[1] || !values[1][0])) {
        state.active = false;
        return;
    }
    memset(&state, 0, sizeof state);
    OpenTarget(svc, TARGET_TEXT, values[TARGET_TEXT]);
    OpenTarget(svc, TARGET_JSON, values[TARGET_JSON]);
    if (!sink && state.fd[TARGET_TEXT] < 0 && state.fd[TARGET_JSON] < 0) return;
    state.active = true;
    snprintf(state.verb, sizeof state.verb, "%s", verb ? verb : "");
    state.pid = svc->get_pid(svc->context);
    svc->read_clock(svc->context, nullptr, &state.startMicros);
    TRACE_EVENT ev;
    TraceBegin(&ev, "verb_start");
    int64_t earlier = 0;
    for (int i = 0; i < TARGET_COUNT; ++i)
        if (unsaid[i] > 0 && state.fd[i] >= 0 && state.fd[i] == unsaidFd[i] && !state.owned[i])
            earlier += unsaid[i];
    if (earlier > 0) TraceInt(&ev, "lines_dropped_earlier", earlier);
    TraceEmit(&ev);
    for (int i = 0; i < TARGET_COUNT; ++i)
        if (state.fd[i] >= 0 && state.fd[i] == unsaidFd[i] && !state.failed[i]) unsaid[i] = 0;
}

void TraceVerbStart(const char *verb) {
    StartBracket(verb, true);
}

void TraceLookStart(const char *verb) {
    StartBracket(verb, false);
}

void TraceLookEnd(uint16_t primaryRc, uint32_t secondaryRc) {
    TraceVerbEnd(primaryRc, secondaryRc);
}

void TraceTransactionStart(const TRACE_LU_STEPS *steps) {
    StartBracket("LU_TRANSACTION", true);
    TRACE_EVENT ev;
    TraceBegin(&ev, "transaction_start");
    TraceInt(&ev, "steps", (int64_t)steps->steps);
    TraceInt(&ev, "local_deletes", (int64_t)steps->localDeletes);
    TraceInt(&ev, "partner_deletes", (int64_t)steps->partnerDeletes);
    TraceInt(&ev, "local_defines", (int64_t)steps->localDefines);
    TraceInt(&ev, "partner_defines", (int64_t)steps->partnerDefines);
    TraceEmit(&ev);
}

void TraceTransactionEnd(int committed, const char *cause, size_t failedStep, uint16_t primaryRc,
                         uint32_t secondaryRc) {
    TRACE_EVENT ev;
    TraceBegin(&ev, "transaction_end");
    TraceStr(&ev, "outcome", committed ? "committed" : "rolled_back");
    TraceVerbMs(&ev);
    TraceEmit(&ev);
    if (!committed && TraceFailureBegin(&ev, cause ? cause : "the node rolled the steps back")) {
        if (failedStep) TraceInt(&ev, "step", (int64_t)failedStep);
        TraceEmit(&ev);
    }
    TraceVerbEnd(primaryRc, secondaryRc);
}

void SetTraceSink(TRACE_SINK newSink, void *context) {
    sink = newSink;
    sinkContext = newSink ? context : nullptr;
}

void TraceVerbEnd(uint16_t primaryRc, uint32_t secondaryRc) {
    if (!state.active) return;
    // Every failing verb has its one failure event: should no step have
    // named the cause, the codes at least are said as one.
    if (primaryRc != 0 && !state.failureWritten) {
        char message[96];
        snprintf(message, sizeof message, "the verb failed with primary 0x%04x, secondary 0x%08x",
                 (unsigned)primaryRc, (unsigned)secondaryRc);
        TraceFailure(message, 0);
    }
    TRACE_EVENT ev;
    TraceBegin(&ev, "verb_end");
    TraceCodes(&ev, primaryRc, secondaryRc);
    TraceVerbMs(&ev);
    if (state.dropped > 0) TraceInt(&ev, "lines_dropped", state.dropped);
    TraceEmit(&ev);
    // A descriptor of the caller's that this verb's end did not reach keeps
    // the count of what it missed for a later verb to say.
    for (int i = 0; i < TARGET_COUNT; ++i) {
        if (state.fd[i] < 0 || state.owned[i]) continue;
        if (!state.failed[i]) {
            unsaid[i] = 0;
            continue;
        }
        if (unsaidFd[i] != state.fd[i]) unsaid[i] = 0;
        unsaid[i] += state.missed[i];
        unsaidFd[i] = state.fd[i];
    }
    const ZEPH_SERVICES *svc = GetServices();
    for (int i = 0; i < TARGET_COUNT; ++i)
        if (state.owned[i]) svc->close_fd(svc->context, state.fd[i]);
    memset(&state, 0, sizeof state);
    state.fd[TARGET_TEXT] = state.fd[TARGET_JSON] = -1;
}

bool TraceOn(void) {
    return state.active;
}

void TraceBegin(TRACE_EVENT *ev, const char *name) {
    ev->name = name;
    ev->count = 0;
    ev->dropped = false;
}

void TraceStr(TRACE_EVENT *ev, const char *key, const char *value) {
    AddField(ev, TRACE_FIELD{key, TRACE_STR, value ? value : "", 0, nullptr});
}

void TraceInt(TRACE_EVENT *ev, const char *key, int64_t value) {
    AddField(ev, TRACE_FIELD{key, TRACE_INT, nullptr, value, nullptr});
}

void TraceArgv(TRACE_EVENT *ev, const char *key, const char *const *argv) {
    AddField(ev, TRACE_FIELD{key, TRACE_ARGV, nullptr, 0, argv});
}

void TraceCodes(TRACE_EVENT *ev, uint16_t primaryRc, uint32_t secondaryRc) {
    AddField(ev, TRACE_FIELD{"primary_rc", TRACE_CODE16, nullptr, primaryRc, nullptr});
    AddField(ev, TRACE_FIELD{"secondary_rc", TRACE_CODE32, nullptr, secondaryRc, nullptr});
}

void TraceErrno(TRACE_EVENT *ev, int err, char *buf, size_t size) {
    if (err == 0 || size == 0) return;
    TraceInt(ev, "errno", err);
    // The GNU strerror_r: the text may be a static string instead of buf.
    const char *text = strerror_r(err, buf, size);
    TraceStr(ev, "error", text);
}

int64_t TraceNowMicros(void) {
    if (!state.active) return 0;
    const ZEPH_SERVICES *svc = GetServices();
    int64_t mono = 0;
    svc->read_clock(svc->context, nullptr, &mono);
    return mono;
}

void TraceMsSince(TRACE_EVENT *ev, int64_t startMicros) {
    AddField(ev, TRACE_FIELD{"ms", TRACE_MS, nullptr, TraceNowMicros() - startMicros, nullptr});
}

void TraceVerbMs(TRACE_EVENT *ev) {
    TraceMsSince(ev, state.startMicros);
}

void TraceEmit(TRACE_EVENT *ev) {
    if (!state.active) return;
    const ZEPH_SERVICES *svc = GetServices();
    int64_t utc = 0;
    svc->read_clock(svc->context, &utc, nullptr);
    char timeText[28];
    FormatTraceTime(utc, timeText);
    char line[TRACE_LINE_MAX];
    if (state.fd[TARGET_JSON] >= 0 || sink) {
        size_t n = FormatTraceJson(line, sizeof line, timeText, state.pid, state.verb, ev);
        if (state.fd[TARGET_JSON] >= 0) WriteLine(svc, TARGET_JSON, line, n);
        if (sink) {
            TRACE_RECORD record = {state.verb, ev->name, line, n};
            sink(sinkContext, &record);
        }
    }
    if (state.fd[TARGET_TEXT] >= 0) {
        size_t n = FormatTraceText(line, sizeof line, timeText, state.pid, state.verb, ev);
        WriteLine(svc, TARGET_TEXT, line, n);
    }
}

bool TraceFailureBegin(TRACE_EVENT *ev, const char *message) {
    if (!state.active || state.failureWritten) return false;
    state.failureWritten = true;
    TraceBegin(ev, "failure");
    TraceStr(ev, "message", message);
    return true;
}

void TraceFailure(const char *message, int err) {
    TraceFailureAbout(message, nullptr, nullptr, err);
}

void TraceFailureAbout(const char *message, const char *key, const char *value, int err) {
    TRACE_EVENT ev;
    if (!TraceFailureBegin(&ev, message)) return;
    if (value) TraceStr(&ev, key, value);
    char text[128];
    TraceErrno(&ev, err, text, sizeof text);
    TraceEmit(&ev);
}

bool TraceFailureWritten(void) {
    return state.failureWritten;
}
