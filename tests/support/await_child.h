// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: a child awaited for a bounded time, so that a child that
// hangs fails its test rather than hanging it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/pidfd.h"

// The stacks of a child that did not end, on stderr, where gdb is at hand:
// a hang is then told by where it waits, not only that it waited.
inline void PrintStacksOf(pid_t pid) {
    if (system("command -v gdb >/dev/null 2>&1") != 0) return;
    char cmd[160];
    snprintf(cmd, sizeof cmd,
             "timeout 60 gdb -p %d -batch -nx -ex 'thread apply all bt' </dev/null 1>&2", (int)pid);
    fprintf(stderr, "== the stacks of child %d, which did not end in time\n", (int)pid);
    (void)!system(cmd);
}

// The exit code of pid, or -1 when it did not end within ms (then its
// stacks are printed and it is killed) or did not exit by itself.
inline int AwaitChild(pid_t pid, int ms) {
    int pidfd = PidfdOpen(pid);
    struct pollfd p = {pidfd, POLLIN, 0};
    bool ended = pidfd >= 0 && poll(&p, 1, ms) == 1;
    if (pidfd >= 0) close(pidfd);
    if (!ended) {
        PrintStacksOf(pid);
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
