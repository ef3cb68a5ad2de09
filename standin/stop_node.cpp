// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Stopping the node: SIGTERM to the process that holds the node lock, a
// bounded wait for it to end, then SIGKILL, and the running record cleared.
// The signal goes through a pidfd taken while the process holds the lock,
// so it cannot reach another process that got the pid later.
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "base/pidfd.h"
#include "base/sleep_ms.h"
#include "standin/node_state.h"

// How long the node gets to end after SIGTERM, and after SIGKILL.
static const long termWaitMs = 5000;
static const long killWaitMs = 3000;

// Sends sig to holder if it still holds the node lock.
static void SignalHolder(const char *home, pid_t holder, int sig) {
    int pidfd = PidfdOpen(holder);
    if (pidfd >= 0) {
        if (GetNodeLockHolder(home) == holder) (void)PidfdSendSignal(pidfd, sig);
        close(pidfd);
    } else if (errno == ENOSYS) {
        kill(holder, sig);
    }
}

// True once holder no longer holds the node lock, within waitMs.
static bool AwaitRelease(const char *home, pid_t holder, long waitMs) {
    const long stepMs = 10;
    for (long waited = 0;; waited += stepMs) {
        if (GetNodeLockHolder(home) != holder) return true;
        if (waited >= waitMs) return false;
        SleepMs(stepMs);
    }
}

int StopNode(const char *home) {
    int lockFd;
    int rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    pid_t holder = GetNodeLockHolder(home);
    if (holder < 0) {
        UnlockNodeState(lockFd);
        return NODE_HOME_IO_ERROR;
    }
    if (holder == 0) {
        // Nothing runs; a record left by a node that died goes.
        RUNNING_NODE node;
        if (ReadRunningNode(home, &node) != NODE_HOME_OK || node.present)
            rc = ClearRunningNode(home);
        UnlockNodeState(lockFd);
        return rc;
    }
    SignalHolder(home, holder, SIGTERM);
    // The node clears its own record on SIGTERM and needs the lock for it.
    UnlockNodeState(lockFd);
    if (!AwaitRelease(home, holder, termWaitMs)) {
        SignalHolder(home, holder, SIGKILL);
        if (!AwaitRelease(home, holder, killWaitMs)) return NODE_HOME_STOP_FAILED;
    }
    rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    RUNNING_NODE node;
    int readRc = ReadRunningNode(home, &node);
    if (readRc != NODE_HOME_OK || (node.present && node.pid == holder)) rc = ClearRunningNode(home);
    UnlockNodeState(lockFd);
    return rc;
}
