// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * trace_sink.h - the verb's account handed to a function of the caller's,
 * in the caller's own process, beside the targets ZEPH_TRACE and
 * ZEPH_TRACE_EVENT name (which keep getting their lines as before). A tool
 * that links the library in (zephctl) learns what its verbs did from these
 * records instead of from a descriptor of its own, as a libcurl caller
 * does through CURLOPT_DEBUGFUNCTION.
 *
 * The sink is set before a verb and cleared after it, never while one
 * runs (ZEPHAPI's entry lock orders the verbs, not the sink).
 */
#ifndef ZEPH_TRACE_SINK_H
#define ZEPH_TRACE_SINK_H

#include <stddef.h>
#include <stdint.h>

/* One event of the verb in progress. The strings live until the sink
   returns. */
typedef struct trace_record {
    const char *verb;  /* START_ZEPH, ... */
    const char *event; /* verb_start, branch, failure, verb_end, ... */
    const char *json;  /* the event as ZEPH_TRACE_EVENT writes it, '\n' included */
    size_t jsonLength;
} TRACE_RECORD;

typedef void (*TRACE_SINK)(void *context, const TRACE_RECORD *record);

/* Every event from the next verb on goes to sink (with context) as well;
   NULL: none. */
void SetTraceSink(TRACE_SINK sink, void *context);

/* The bracket of a look that issues no verb (the verb's own steps run for
   a dry run): like TraceVerbStart, but its account goes to the sink alone,
   never to the caller's targets. */
void TraceLookStart(const char *verb);
/* Closes it with the codes the verb would report, as TraceVerbEnd does. */
void TraceLookEnd(uint16_t primaryRc, uint32_t secondaryRc);

/* The account of a transaction of LU steps that a tool hands the node
   through its view (a tool's apply): a bracket of its own, verb
   "LU_TRANSACTION", to the caller's targets and the sink alike. The start
   writes "transaction_start" with the steps by kind; the end writes
   "transaction_end" with "outcome" ("committed" or "rolled_back"), and a
   rollback's "failure" (its cause, and failedStep: the step, from 1, the
   node refused, 0 for none), then "verb_end" with the codes given (0 for a
   commit). */
typedef struct trace_lu_steps {
    size_t steps, localDeletes, partnerDeletes, localDefines, partnerDefines;
} TRACE_LU_STEPS;
void TraceTransactionStart(const TRACE_LU_STEPS *steps);
void TraceTransactionEnd(int committed, const char *cause, size_t failedStep, uint16_t primaryRc,
                         uint32_t secondaryRc);

#endif /* ZEPH_TRACE_SINK_H */
