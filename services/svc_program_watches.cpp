// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The watches of the process's programs (program_start.h), and the watch
// of the last program that start_detached started.
//
// A waiter ends its program when its caller goes: it sees the control
// socket's far end close. A child that a thread of the caller forks
// without exec holds a copy of that end, and the waiter, when it is a
// grandchild (no pidfds: no parent-death signal to tell it), would see
// nothing until that child exits. So every forked child closes the
// descriptors of every watch at once. The list is locked around fork, so
// the child finds it whole.
#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include "services/fork_guard.h"
#include "services/program_start.h"
#include "services/services.h"

namespace {

// More watches than the program services ever hold at once (the queue's
// sessions and one program of each verb); a watch beyond them is not
// closed in forked children, and works otherwise as any.
constexpr int watchSlots = 64;

typedef struct noted_watch {
    int used;
    int controlFd, reportFd, waiterFd;
} NOTED_WATCH;

NOTED_WATCH noted[watchSlots];
// The node start's program, between start_detached and its end or
// leave_detached (services.h).
WATCHED_PROGRAM detached;
bool detachedHeld;
pthread_mutex_t watchLock = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t forkHandlerOnce = PTHREAD_ONCE_INIT;

void LockBeforeFork(void) {
    pthread_mutex_lock(&watchLock);
}

void UnlockAfterFork(void) {
    pthread_mutex_unlock(&watchLock);
}

void CloseAllInChild(void) {
    pthread_mutex_t fresh = PTHREAD_MUTEX_INITIALIZER;
    memcpy(&watchLock, &fresh, sizeof watchLock);
    for (NOTED_WATCH &n : noted) {
        if (!n.used) continue;
        const int fds[3] = {n.controlFd, n.reportFd, n.waiterFd};
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    memset(noted, 0, sizeof noted);
    detachedHeld = false;
}

const FORK_HOOKS watchHooks = {LockBeforeFork, UnlockAfterFork, CloseAllInChild};

void RegisterForkHandler(void) {
    JoinForkGuard(FORK_PARTY_PROGRAMS, &watchHooks);
}

} // namespace

void NoteWatch(const WATCHED_PROGRAM *w) {
    pthread_once(&forkHandlerOnce, RegisterForkHandler);
    pthread_mutex_lock(&watchLock);
    for (NOTED_WATCH &n : noted) {
        if (n.used) continue;
        n = NOTED_WATCH{1, w->controlFd, w->reportFd, w->waiterFd};
        break;
    }
    pthread_mutex_unlock(&watchLock);
}

void ForgetWatch(const WATCHED_PROGRAM *w) {
    if (w->controlFd < 0) return;
    pthread_mutex_lock(&watchLock);
    for (NOTED_WATCH &n : noted)
        if (n.used && n.controlFd == w->controlFd) n.used = 0;
    pthread_mutex_unlock(&watchLock);
}

// Takes the held watch out (true), leaving none held.
static bool TakeDetached(WATCHED_PROGRAM *out) {
    pthread_mutex_lock(&watchLock);
    bool had = detachedHeld;
    if (had) *out = detached;
    detachedHeld = false;
    pthread_mutex_unlock(&watchLock);
    return had;
}

int PosixStartDetached(const char *program, char *const argv[]) {
    PosixLeaveDetached();
    WATCHED_PROGRAM w;
    if (StartDetachedProgram(program, argv, &w) != 0) {
        errno = w.startErrno;
        return -1;
    }
    pthread_mutex_lock(&watchLock);
    bool replaced = detachedHeld;
    WATCHED_PROGRAM old = detached;
    detached = w;
    detachedHeld = true;
    pthread_mutex_unlock(&watchLock);
    if (replaced) LeaveWatchedProgram(&old);
    return 0;
}

int PosixAwaitDetached(uint32_t timeoutMs, SVC_PROGRAM_END *end) {
    WATCHED_PROGRAM w;
    if (!TakeDetached(&w)) return SVC_DETACHED_UNWATCHED;
    // Waited for outside the lock (a fork meanwhile still finds the watch
    // noted); put back while it runs, unless another start took its place.
    int status = 0;
    int rc = AwaitWatchedProgram(&w, timeoutMs, &status);
    if (rc == SPAWN_ENDED) {
        if (end) *end = ProgramEndOfStatus(status);
        return SVC_DETACHED_ENDED;
    }
    if (rc == SPAWN_LOST) return SVC_DETACHED_UNWATCHED;
    pthread_mutex_lock(&watchLock);
    bool back = !detachedHeld;
    if (back) {
        detached = w;
        detachedHeld = true;
    }
    pthread_mutex_unlock(&watchLock);
    if (!back) LeaveWatchedProgram(&w);
    return SVC_DETACHED_RUNNING;
}

void PosixLeaveDetached(void) {
    WATCHED_PROGRAM w;
    if (TakeDetached(&w)) LeaveWatchedProgram(&w);
}
