// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Host services of the trace's writer: the environment, the append-only
// open of a trace file, the one write of a line, the clocks, the pid.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "node/services.h"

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

// O_NONBLOCK keeps a FIFO (or a device) from stopping the verb in open;
// what is opened is then refused unless it is a regular file.
int PosixOpenAppend(const char *path) {
    int fd;
    do {
        fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// A write that was interrupted before it wrote anything is made again; a
// short one is not completed, since a second write could put another
// process's line in the middle.
long PosixWriteFd(int fd, const void *data, size_t size) {
    ssize_t n;
    do {
        n = write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return (long)n;
}

void PosixCloseFd(int fd) {
    (void)close(fd);
}

static int64_t Micros(clockid_t clock) {
    struct timespec ts;
    if (clock_gettime(clock, &ts) != 0) return 0;
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void PosixReadClock(int64_t *utcMicros, int64_t *monotonicMicros) {
    if (utcMicros) *utcMicros = Micros(CLOCK_REALTIME);
    if (monotonicMicros) *monotonicMicros = Micros(CLOCK_MONOTONIC);
}

int PosixGetPid(void) {
    return (int)getpid();
}
