// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node process's life lock: the node holds a write lock on
// <home>/state/node.lock for as long as it lives. The kernel drops the lock
// when the process ends in any way, SIGKILL included, and names the holder,
// so a recorded pid that has died or been reused is never taken for the node.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "base/sleep_ms.h"
#include "standin/node_state.h"

pid_t GetNodeLockHolder(const char *home) {
    char path[NODE_PATH_LEN];
    if (FormStatePath(path, sizeof path, home, NODE_PROCESS_LOCK_FILE) != NODE_HOME_OK) return -1;
    int fd = OpenStateFile(path, O_RDONLY, 0);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    struct flock query = {};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    int rc = fcntl(fd, F_GETLK, &query);
    close(fd);
    if (rc != 0) return -1;
    return query.l_type == F_UNLCK ? 0 : query.l_pid;
}

int HoldNodeLock(const char *home, int *lockFd) {
    int fd = -1;
    int rc = OpenStateDirFile(home, NODE_PROCESS_LOCK_FILE, &fd);
    if (rc != NODE_HOME_OK) return rc;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A node that is just ending may hold it a moment longer.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (fcntl(fd, F_SETLK, &lock) == 0) {
            *lockFd = fd;
            return NODE_HOME_OK;
        }
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) break;
        SleepMs(10);
    }
    close(fd);
    return NODE_HOME_BUSY;
}
