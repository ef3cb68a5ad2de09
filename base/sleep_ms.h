// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * sleep_ms.h - a sleep that lasts its whole time: a signal that interrupts
 * it (EINTR) does not cut it short.
 */
#ifndef ZEPH_BASE_SLEEP_MS_H
#define ZEPH_BASE_SLEEP_MS_H

#include <stdint.h>

/* Sleeps ms milliseconds, resuming after every interruption. */
void SleepMs(uint32_t ms);

#endif /* ZEPH_BASE_SLEEP_MS_H */
