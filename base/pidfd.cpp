// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Process descriptors through the raw system calls (no libc wrapper needed).
#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/pidfd.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

int PidfdOpen(int pid) {
    return (int)syscall(SYS_pidfd_open, (pid_t)pid, 0);
}

int PidfdSendSignal(int pidfd, int sig) {
    return (int)syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
}

int PidfdWaitExited(int pidfd, int options) {
    siginfo_t info;
    for (;;) {
        if (waitid((idtype_t)P_PIDFD, (id_t)pidfd, &info, WEXITED | options) == 0) return 0;
        if (errno != EINTR) return -1;
    }
}
