// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * flock_wait.h - an exclusive flock with a bound on the wait. flock has no
 * time limit of its own: the wait tries again, at pauses that grow from
 * 1 ms up to the caller's longest pause, until the deadline.
 */
#ifndef ZEPH_BASE_FLOCK_WAIT_H
#define ZEPH_BASE_FLOCK_WAIT_H

#include <stdint.h>

/* Results of FlockWait. */
#define FLOCK_WAIT_LOCKED 0
#define FLOCK_WAIT_TIME_UP 1 /* another holder kept it past timeoutMs */
#define FLOCK_WAIT_FAILED 2  /* flock refused the descriptor (errno) */

/* Takes LOCK_EX on fd, waiting at most timeoutMs (0: one try), with pauses
   of at most maxPauseMs between tries. */
int FlockWait(int fd, uint32_t timeoutMs, uint32_t maxPauseMs);

#endif /* ZEPH_BASE_FLOCK_WAIT_H */
