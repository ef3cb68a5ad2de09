// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Atomic replacement of a file: temporary file, flush, rename, directory flush.
#include "base/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "base/monotonic_ms.h"

static int SyncDirectoryOf(const char *path) {
    char dir[ATOMIC_FILE_PATH_MAX];
    const char *slash = strrchr(path, '/');
    if (!slash) {
        strcpy(dir, ".");
    } else if (slash == path) {
        strcpy(dir, "/");
    } else {
        size_t n = (size_t)(slash - path);
        memcpy(dir, path, n);
        dir[n] = '\0';
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc = fsync(fd);
    int err = errno;
    close(fd);
    errno = err;
    return rc;
}

int AtomicFileBegin(ATOMIC_FILE *f, const char *path, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    f->fd = -1;
    f->failed = 0;
    f->temp[0] = '\0';
    f->path[0] = '\0';
    size_t len = path ? strlen(path) : 0;
    if (len == 0 || len >= sizeof f->path) {
        errno = len == 0 ? EINVAL : ENAMETOOLONG;
        return -1;
    }
    memcpy(f->path, path, len + 1);
    // The rename would replace a link itself, but a link at the name is
    // someone else's doing: it is refused, as the readers refuse it.
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    // A name of our own with O_EXCL (pid, count, the clock's sub-second
    // part); a clash with a leftover is retried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int n = snprintf(f->temp, sizeof f->temp, "%s.tmp.%ld.%u.%llu", path, (long)getpid(),
                         counter.fetch_add(1), (unsigned long long)(MonotonicUs() % 1000000u));
        if (n < 0 || (size_t)n >= sizeof f->temp) {
            f->temp[0] = '\0';
            errno = ENAMETOOLONG;
            return -1;
        }
        f->fd = open(f->temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (f->fd >= 0) return 0;
        if (errno != EEXIST) break;
    }
    int err = errno;
    f->temp[0] = '\0';
    errno = err;
    return -1;
}

int AtomicFileWrite(ATOMIC_FILE *f, const void *data, size_t size) {
    if (f->fd < 0 || f->failed) {
        errno = EBADF;
        return -1;
    }
    const char *p = (const char *)data;
    while (size > 0) {
        ssize_t n = write(f->fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            f->failed = 1;
            return -1;
        }
        p += n;
        size -= (size_t)n;
    }
    return 0;
}

int AtomicFileCommit(ATOMIC_FILE *f) {
    if (f->fd < 0 || f->failed) {
        AtomicFileRollback(f);
        errno = EIO;
        return -1;
    }
    bool ok = fsync(f->fd) == 0;
    int err = errno;
    if (close(f->fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    f->fd = -1;
    if (ok && rename(f->temp, f->path) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        AtomicFileRollback(f);
        errno = err;
        return -1;
    }
    f->temp[0] = '\0';
    // The rename itself reaches the disk with the directory.
    return SyncDirectoryOf(f->path);
}

void AtomicFileRollback(ATOMIC_FILE *f) {
    if (f->fd >= 0) close(f->fd);
    f->fd = -1;
    if (f->temp[0]) unlink(f->temp);
    f->temp[0] = '\0';
}
