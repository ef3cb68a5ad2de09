// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * trace.h - the library's own account of a verb, written only when the
 * caller asks for it: ZEPH_TRACE (one readable line per event) and
 * ZEPH_TRACE_EVENT (one JSON object per line). Both are read at the start
 * of every verb, never kept from one verb to the next.
 *
 * Values: unset, empty, "0" or "false": off (nothing is written anywhere);
 * "1", "2" or "true": standard error; an integer 3 to 9: that descriptor,
 * when it is open at the verb's start (a closed one is off: a file the
 * verb opens could take its number); an absolute path: appended to that
 * regular file of the effective user, created 0600 when missing, looked
 * at before it is opened (a FIFO or a device is never opened), never
 * through a symbolic link at its last component, held at descriptor 10 or
 * above. Anything else: off.
 *
 * A target is the caller's and can never hurt the verb: a target that
 * cannot be opened or written changes nothing in what the verb does or
 * reports; a write never raises SIGPIPE and waits a short bounded time at
 * most; a target that failed a line gets no more lines of that verb, and
 * "verb_end" counts the lines it missed ("lines_dropped"); a caller's
 * descriptor that no line of that verb reached (a terminal the caller, in
 * the background, may not write to) hears of them once, from the
 * "verb_start" of a later verb ("lines_dropped_earlier"). Each line goes
 * out in one write, so lines of several processes on one file never mix;
 * one that goes out only in part is ended by a newline.
 *
 * State: one record per process, the verb in progress. Verbs run one at a
 * time (ZEPHAPI's entry lock), so TraceVerbStart ... TraceVerbEnd never
 * overlap; outside that bracket every routine here does nothing, so the
 * library's routines used without a verb (zephctl's look, the tests) write
 * nothing.
 */
#ifndef ZEPH_TRACE_H
#define ZEPH_TRACE_H

#include <stddef.h>
#include <stdint.h>

/* The environment variables. */
#define ZEPH_TRACE_TEXT_VAR "ZEPH_TRACE"
#define ZEPH_TRACE_EVENT_VAR "ZEPH_TRACE_EVENT"

/* Longest line written, its '\n' included; a longer one is cut at a field
   or character boundary and says so ("truncated": true, values end in
   "..."). A string value takes at most TRACE_VALUE_MAX bytes of it. */
#define TRACE_LINE_MAX 4096
#define TRACE_VALUE_MAX 1024
#define TRACE_FIELDS_MAX 16

/* TRACE_CODE16, TRACE_CODE32: a return code, a number in the JSON form and
   hex of 4 or 8 digits in the readable one, as the headers write them. */
typedef enum trace_kind {
    TRACE_STR,
    TRACE_INT,
    TRACE_MS,
    TRACE_ARGV,
    TRACE_CODE16,
    TRACE_CODE32
} TRACE_KIND;

typedef struct trace_field {
    const char *key;
    TRACE_KIND kind;
    const char *str;         /* TRACE_STR: NUL-terminated */
    int64_t num;             /* TRACE_INT, TRACE_CODE*; TRACE_MS: microseconds, as ms */
    const char *const *argv; /* TRACE_ARGV: NULL-terminated */
} TRACE_FIELD;

/* One event being put together; the strings it points to must live until
   TraceEmit. */
typedef struct trace_event {
    const char *name;
    TRACE_FIELD fields[TRACE_FIELDS_MAX];
    int count;
    bool dropped; /* a field did not fit in fields */
} TRACE_EVENT;

/* Reads both variables, opens their targets and writes "verb_start" for
   the verb of that name (at most 23 characters). */
void TraceVerbStart(const char *verb);
/* Writes "verb_end" with the block's codes and the verb's time, closes
   the targets the start opened and ends the bracket. */
void TraceVerbEnd(uint16_t primaryRc, uint32_t secondaryRc);

/* True when a verb is in progress and at least one target is open: the
   only case in which building an event is worth it. */
bool TraceOn(void);

/* Building an event. Beyond TRACE_FIELDS_MAX fields the rest are dropped
   (and the line says "truncated"). */
void TraceBegin(TRACE_EVENT *ev, const char *name);
void TraceStr(TRACE_EVENT *ev, const char *key, const char *value);
void TraceInt(TRACE_EVENT *ev, const char *key, int64_t value);
void TraceArgv(TRACE_EVENT *ev, const char *key, const char *const *argv);
/* "primary_rc" and "secondary_rc" of a block. */
void TraceCodes(TRACE_EVENT *ev, uint16_t primaryRc, uint32_t secondaryRc);
/* "errno" and "error" (its text) when err is not 0. buf (at least 128
   bytes) holds the text until TraceEmit. */
void TraceErrno(TRACE_EVENT *ev, int err, char *buf, size_t size);
/* "ms": the time since the verb began. */
void TraceVerbMs(TRACE_EVENT *ev);
/* "ms": the time since startMicros (TraceNowMicros). */
void TraceMsSince(TRACE_EVENT *ev, int64_t startMicros);
/* The monotonic clock in microseconds, 0 when tracing is off. */
int64_t TraceNowMicros(void);
/* Writes the event to every open target. */
void TraceEmit(TRACE_EVENT *ev);

/* A verb reports one failure, the step that failed first: begins the
   "failure" event with its message and returns true, or returns false
   (build nothing) when tracing is off or the verb's failure was already
   written. */
bool TraceFailureBegin(TRACE_EVENT *ev, const char *message);
/* The whole failure in one call, for a step that has no more to say than
   a message and, when not 0, an errno. */
void TraceFailure(const char *message, int err);
/* The same with, when value is not NULL, the one thing it concerns under
   key (a file, a host, a field) before the errno. */
void TraceFailureAbout(const char *message, const char *key, const char *value, int err);
/* True once the verb's failure has been written. */
bool TraceFailureWritten(void);

/* A line made from an event (trace_format.cpp): the JSON object, or the
   readable form. timeText is the event's UTC time (RFC 3339, microseconds),
   verb the verb's name. Returns the length, '\n' included; never more
   than size - 1 (the line is NUL-terminated). size must be at least 128. */
size_t FormatTraceJson(char *out, size_t size, const char *timeText, int64_t pid, const char *verb,
                       const TRACE_EVENT *ev);
size_t FormatTraceText(char *out, size_t size, const char *timeText, int64_t pid, const char *verb,
                       const TRACE_EVENT *ev);
/* UTC time of microseconds since the epoch as 2026-01-02T03:04:05.123456Z
   (27 characters and a NUL). */
void FormatTraceTime(int64_t utcMicros, char out[28]);

/* A target as a variable's value names it (trace_target.cpp). */
typedef enum trace_target_kind {
    TRACE_TARGET_OFF,
    TRACE_TARGET_FD,   /* fd: standard error or a descriptor of 3 to 9 */
    TRACE_TARGET_PATH, /* an absolute path */
} TRACE_TARGET_KIND;
TRACE_TARGET_KIND ParseTraceTarget(const char *value, int *fd);

#endif /* ZEPH_TRACE_H */
