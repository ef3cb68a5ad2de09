// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Host services of the trace's writer: the environment, the clocks, the
// pid (its targets: svc_trace_target.cpp).
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/monotonic_ms.h"
#include "services/services.h"

// One pass over the environment for every name, as getenv finds them (the
// first entry of a name counts). The verbs pay it on every call, tracing
// or not, so it is one walk, and an entry whose first character starts
// none of the names (nearly all of them) costs one compare.
static bool Matches(const char *entry, const char *name) {
    size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
}

void PosixReadEnv(const char *const *names, const char **values, size_t count) {
    if (count == 0) return;
    char first = names[0][0];
    bool oneFirst = true;
    for (size_t i = 0; i < count; ++i) {
        values[i] = nullptr;
        oneFirst = oneFirst && names[i][0] == first;
    }
    size_t left = count;
    for (char **e = environ; e && *e; ++e) {
        const char *entry = *e;
        if (oneFirst && entry[0] != first) continue;
        for (size_t i = 0; i < count; ++i) {
            if (values[i] || !Matches(entry, names[i])) continue;
            values[i] = entry + strlen(names[i]) + 1;
            if (--left == 0) return;
            break;
        }
    }
}

void PosixReadClock(int64_t *utcMicros, int64_t *monotonicMicros) {
    if (utcMicros) {
        struct timespec ts;
        *utcMicros = clock_gettime(CLOCK_REALTIME, &ts) == 0
                         ? (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000
                         : 0;
    }
    if (monotonicMicros) *monotonicMicros = (int64_t)MonotonicUs();
}

int PosixGetPid(void) {
    return (int)getpid();
}
