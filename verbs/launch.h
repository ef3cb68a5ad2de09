// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * launch.h - the node's setup tool launch.
 */
#ifndef ZEPH_LAUNCH_H
#define ZEPH_LAUNCH_H

#include <stdint.h>

/* The setup tool, found along PATH, and the queue its end is reported on. */
#define QVSETUP_PROGRAM "QVSETUP.EXE"
#define QVSETUP_QUEUE_NAME "\\QUEUES\\MORVA.QUE"

/* Result of a launch that failed: the tool could not be started, was ended
   by a signal or past the wait bound, or its notice was unusable. The
   value 2 is fixed (the start verb and its callers know it); a tool that
   itself ends with 2 cannot be told from it. */
#define QVSETUP_LAUNCH_FAILED 2u

/* Results of the tool that count as success: the node's setup tool reports
   0, 4 or 65108 (0xFE54) for a response file it has taken, and the node
   starts with the file after any of them; every other result is a failure.
   What sets 4 and 65108 apart from 0 is the node's own matter. */
#define QVSETUP_RC_OK 0u
#define QVSETUP_RC_OK_4 4u
#define QVSETUP_RC_OK_65108 65108u

/* Longest wait for the tool's end; past it the tool is ended. */
#define QVSETUP_WAIT_LIMIT_MS (10u * 60u * 1000u)

/* Runs QVSETUP.EXE /R responseFile /Q (the rewrite's ZEPH.RSP, at most
   260 characters), waits for its end and returns its result, or
   QVSETUP_LAUNCH_FAILED. The queue and the notice are released before it
   returns, so the next launch in the process can use the name. */
uint16_t LaunchQVSETUP(const char *responseFile);

#endif /* ZEPH_LAUNCH_H */
