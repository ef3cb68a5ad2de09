// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * monotonic_ms.h - milliseconds (and microseconds) of the monotonic clock, for deadlines that
 * a change of the wall clock cannot move.
 */
#ifndef ZEPH_BASE_MONOTONIC_MS_H
#define ZEPH_BASE_MONOTONIC_MS_H

#include <stdint.h>

/* Milliseconds of CLOCK_MONOTONIC (from an arbitrary start). */
uint64_t MonotonicMs(void);
/* The same clock in microseconds, for durations finer than a millisecond. */
uint64_t MonotonicUs(void);

#endif /* ZEPH_BASE_MONOTONIC_MS_H */
