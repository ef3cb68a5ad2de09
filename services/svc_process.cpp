// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Host program services: run and wait, sleep (the start of a detached
// program, watched: svc_program_watches.cpp). Programs
// start through the one start module (program_start.h): directly, never through a
// shell, so no argument can change what is run, and clean.
#include <errno.h>
#include <sys/wait.h>

#include "base/pidfd.h"
#include "base/sleep_ms.h"
#include "services/services.h"
#include "services/program_start.h"

int PosixRunProgram(const char *program, char *const argv[], uint32_t timeoutMs,
                    SVC_PROGRAM_END *end) {
    SVC_PROGRAM_END seen = {SVC_END_LOST, 0};
    WATCHED_PROGRAM w;
    int status = 0;
    int rc = -1;
    if (StartWatchedProgram(program, argv, &w) != 0) {
        seen = SVC_PROGRAM_END{SVC_END_NOT_STARTED, w.startErrno};
    } else {
        int waited = AwaitWatchedProgram(&w, timeoutMs, &status);
        if (waited == SPAWN_RUNNING) {
            EndWatchedProgram(&w, nullptr);
            seen = SVC_PROGRAM_END{SVC_END_PAST_BOUND, 0};
        } else if (waited == SPAWN_ENDED) {
            seen = ProgramEndOfStatus(status);
            if (seen.kind == SVC_END_EXITED) rc = seen.value;
        }
    }
    if (end != nullptr) *end = seen;
    return rc;
}

void PosixSleepMs(uint32_t ms) {
    SleepMs(ms);
}

int PosixOpenPidfd(int pid) {
    return PidfdOpen(pid);
}

int PosixWaitPidfd(int pidfd, int options) {
    return PidfdWaitExited(pidfd, options);
}
