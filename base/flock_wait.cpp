// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The bounded flock wait: non-blocking tries at growing pauses.
#include <errno.h>
#include <sys/file.h>

#include "base/flock_wait.h"
#include "base/monotonic_ms.h"
#include "base/sleep_ms.h"

// Tries the lock without blocking and sleeps between tries, so the wait can end at a deadline; the
// first try comes before any clock check.
int FlockWait(int fd, uint32_t timeoutMs, uint32_t maxPauseMs) {
    uint64_t deadline = MonotonicMs() + timeoutMs;
    uint32_t pause = 1;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FLOCK_WAIT_LOCKED;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return FLOCK_WAIT_FAILED;
        uint64_t now = MonotonicMs();
        if (now >= deadline) return FLOCK_WAIT_TIME_UP;
        uint64_t left = deadline - now;
        // The last sleep is cut to the time left, giving one more try at the deadline.
        SleepMs(left < pause ? (uint32_t)left : pause);
        // With maxPauseMs 10 the pauses run 1, 2, 4, 8, 10.
        if (pause < maxPauseMs) pause = pause * 2 < maxPauseMs ? pause * 2 : maxPauseMs;
    }
}
