// Host program services: run and wait, start detached, sleep. Programs
// start through the one start module (program_start.h): directly, never through a
// shell, so no argument can change what is run, and clean.
#include <errno.h>
#include <sys/wait.h>

#include "base/pidfd.h"
#include "base/sleep_ms.h"
#include "node/services.h"
#include "node/program_start.h"

int PosixRunProgram(const char *program, char *const argv[], uint32_t timeoutMs) {
    WATCHED_PROGRAM w;
    if (StartWatchedProgram(program, argv, &w) != 0) return -1;
    int status = 0;
    int rc = AwaitWatchedProgram(&w, timeoutMs, &status);
    if (rc == SPAWN_RUNNING) {
        EndWatchedProgram(&w, nullptr);
        return -1;
    }
    if (rc != SPAWN_ENDED || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int PosixStartDetached(const char *program, char *const argv[]) {
    return StartDetachedProgram(program, argv, nullptr);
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
