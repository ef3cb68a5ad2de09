// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The EINTR-safe sleep: nanosleep leaves the rest of the time in its
// second argument, so an interrupted sleep goes on with what is left.
#include <errno.h>
#include <time.h>

#include "base/sleep_ms.h"

void SleepMs(uint32_t ms) {
    struct timespec left = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
