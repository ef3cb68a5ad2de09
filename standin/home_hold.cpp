// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The administrator's hold on a node home: a lock file of its own, so that
// a tool holding the home across many verbs does not block those verbs.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "base/flock_wait.h"
#include "standin/node_state.h"

int HoldNodeHome(const char *dir, int waitMs, void **hold) {
    if (!dir || !hold || waitMs < 0) return NODE_HOME_BAD_ARGUMENT;
    *hold = nullptr;
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    int fd = -1;
    if ((rc = OpenStateDirFile(dir, NODE_HOLD_FILE, &fd)) != NODE_HOME_OK) return rc;
    int *token = new (std::nothrow) int(fd);
    if (!token) {
        close(fd);
        return NODE_HOME_IO_ERROR;
    }
    // A flock belongs to the open file: a second hold in this same
    // process opens the file again and waits like any other holder.
    rc = FlockWait(fd, (uint32_t)waitMs, 20);
    if (rc != FLOCK_WAIT_LOCKED) {
        close(fd);
        delete token;
        return rc == FLOCK_WAIT_TIME_UP ? NODE_HOME_BUSY : NODE_HOME_IO_ERROR;
    }
    *hold = token;
    return NODE_HOME_OK;
}

void ReleaseNodeHome(void *hold) {
    if (!hold) return;
    int *token = static_cast<int *>(hold);
    flock(*token, LOCK_UN);
    close(*token);
    delete token;
}
