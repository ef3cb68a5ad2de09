// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Cross-process lock of a directory: flock on the directory itself, opened
// read-only, so nothing is created in it and a lock left by a process that
// died goes with its last descriptor. The wait is bounded (base/flock_wait.h).
//
// A lock is on a directory, a caller names a path: the directory can be
// renamed away and another made at the path while one process holds the
// lock and others wait for it. So a lock counts only while the path still
// names the locked directory (same device and inode): a waiter that gets
// the lock of a directory no longer at its path lets it go and locks the
// one there now; the release tells the holder whether the path still named
// its directory at the end.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/flock_wait.h"
#include "base/monotonic_ms.h"
#include "services/services.h"

// Longest pause between two tries while another process holds the lock.
#define LOCK_RETRY_MAX_MS 50u

// Failure codes (0 is success).
enum { LOCK_ERR_OPEN = 1, LOCK_ERR_LOCK, LOCK_ERR_TIMEOUT, LOCK_ERR_MOVED };

// What a handle stands for: the locked descriptor and the path it was
// locked under.
typedef struct locked_directory {
    int fd;
    char path[4096];
} LOCKED_DIRECTORY;

// True while path names the directory open in fd.
static bool PathNamesDirectory(const char *path, int fd) {
    struct stat atPath, locked;
    return stat(path, &atPath) == 0 && fstat(fd, &locked) == 0 && atPath.st_dev == locked.st_dev &&
           atPath.st_ino == locked.st_ino;
}

static void ReleaseFd(int fd) {
    // LOCK_UN first: a child forked meanwhile may share the descriptor, and
    // the lock must not live on in it.
    (void)flock(fd, LOCK_UN);
    close(fd);
}

int PosixLockDirectory(const char *dir, uint32_t timeoutMs, uintptr_t *lock) {
    if (dir == nullptr || lock == nullptr) return LOCK_ERR_OPEN;
    size_t len = strlen(dir);
    if (len >= sizeof(LOCKED_DIRECTORY::path)) return LOCK_ERR_OPEN;
    uint64_t deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return LOCK_ERR_OPEN;
        uint64_t now = MonotonicMs();
        uint32_t left = now >= deadline ? 0 : (uint32_t)(deadline - now);
        int rc = FlockWait(fd, left, LOCK_RETRY_MAX_MS);
        if (rc != FLOCK_WAIT_LOCKED) {
            close(fd);
            return rc == FLOCK_WAIT_TIME_UP ? LOCK_ERR_TIMEOUT : LOCK_ERR_LOCK;
        }
        if (PathNamesDirectory(dir, fd)) {
            LOCKED_DIRECTORY *held = (LOCKED_DIRECTORY *)malloc(sizeof *held);
            if (held == nullptr) {
                ReleaseFd(fd);
                return LOCK_ERR_LOCK;
            }
            held->fd = fd;
            memcpy(held->path, dir, len + 1);
            *lock = (uintptr_t)held;
            return 0;
        }
        // Replaced while we waited: the directory at the path now is the
        // one to lock.
        ReleaseFd(fd);
        if (MonotonicMs() >= deadline) return LOCK_ERR_MOVED;
    }
}

int PosixUnlockDirectory(uintptr_t lock) {
    if (lock == 0) return 0;
    LOCKED_DIRECTORY *held = (LOCKED_DIRECTORY *)lock;
    int rc = PathNamesDirectory(held->path, held->fd) ? 0 : LOCK_ERR_MOVED;
    ReleaseFd(held->fd);
    free(held);
    return rc;
}
