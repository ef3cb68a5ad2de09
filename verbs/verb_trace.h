// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * verb_trace.h - the events the verbs write in their trace (trace/trace.h):
 * the programs they run, the node's calls and answers, the branch, and
 * the failures only a verb can name. Each does nothing when tracing is off.
 */
#ifndef ZEPH_VERB_TRACE_H
#define ZEPH_VERB_TRACE_H

#include <stddef.h>
#include <stdint.h>

#include "services/services.h"
#include "trace/trace.h"

/* "program" as it starts: its name and arguments. Returns the clock for
   TraceProgramEnd. */
int64_t TraceProgramStart(char *const argv[]);
/* "program" at its end: "exit_status" or "signal" (its number); where it
   had neither (it could not start, ran past its wait bound, its end was
   lost), "error" saying which, and "errno" for a start that failed. */
void TraceProgramEnd(const char *program, const SVC_PROGRAM_END *end, int64_t startMicros);

/* "node_call": an APPC verb's opcode and the codes the node returned;
   for a refusal, its "failure", which names the node's code
   (QVNCODES.h). */
void TraceAppcCall(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc);

/* "failure" of a name check: the block's field (fqcp_name, lu_name,
   fqplu_name) and why; raw, size: the field's bytes as the caller wrote
   them (EBCDIC), for a hint when they are ASCII text instead. */
void TraceBadName(const char *field, const char *message, const unsigned char *raw, size_t size);

/* "failure" of a program: its name and how it ended, in the keys of its
   end event. */
void TraceProgramFailure(const char *message, const char *program, const SVC_PROGRAM_END *end);

#endif /* ZEPH_VERB_TRACE_H */
