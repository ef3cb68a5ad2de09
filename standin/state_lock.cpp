// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The state lock: every read-modify-write of the node's state files holds
// an exclusive flock on <home>/state/lock, so processes that define LUs or
// start and stop the node at the same time lose nothing.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/flock_wait.h"
#include "standin/node_state.h"

int LockNodeState(const char *home, int *lockFd) {
    int fd = -1;
    int rc = OpenStateDirFile(home, NODE_STATE_LOCK_FILE, &fd);
    if (rc != NODE_HOME_OK) return rc;
    // Holders keep the lock for a few file operations; a bounded wait
    // turns a stuck holder into an error instead of a hang.
    rc = FlockWait(fd, NODE_STATE_LOCK_WAIT_MS, 5);
    if (rc == FLOCK_WAIT_LOCKED) {
        *lockFd = fd;
        return NODE_HOME_OK;
    }
    close(fd);
    return rc == FLOCK_WAIT_TIME_UP ? NODE_HOME_BUSY : NODE_HOME_IO_ERROR;
}

void UnlockNodeState(int lockFd) {
    if (lockFd < 0) return;
    // Unlock before closing: a child forked meanwhile may still share the
    // descriptor, and closing alone would leave the lock held.
    flock(lockFd, LOCK_UN);
    close(lockFd);
}
