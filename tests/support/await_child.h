// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: a child awaited for a bounded time, so that a child that
// hangs fails its test rather than hanging it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/pidfd.h"

// The exit code of pid, or -1 when it did not end within ms (then it is
// killed) or did not exit by itself.
inline int AwaitChild(pid_t pid, int ms) {
    int pidfd = PidfdOpen(pid);
    struct pollfd p = {pidfd, POLLIN, 0};
    bool ended = pidfd >= 0 && poll(&p, 1, ms) == 1;
    if (pidfd >= 0) close(pidfd);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
