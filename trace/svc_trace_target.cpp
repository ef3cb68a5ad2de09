// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Host services of the trace's targets: the look at a descriptor target,
// the checked open of a trace file, the bounded write of one line.
//
// A trace target belongs to the caller, not to the verb: whatever becomes
// of it (a reader gone, a pipe nobody reads, a full file system), the verb
// neither dies of it nor waits on it for long, and a line that cannot go
// out whole leaves at most a fragment ended by a newline.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "base/monotonic_ms.h"
#include "services/services.h"

int PosixFdWritable(int fd) {
    int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & O_ACCMODE) != O_RDONLY;
}

// The file is looked at before it is opened, so that a FIFO (whose reader
// would see the open and then an end of file) or a device (whose open may
// act) is never opened. The open refuses a link at the name and must find
// the very file looked at; a file missing at the look is created by this
// open or not taken. A file of another user is refused: a caller run as
// root must not append to a file that someone else chose.
static int OpenCheckedOnce(const char *path) {
    struct stat seen;
    bool existed = lstat(path, &seen) == 0;
    if (!existed && errno != ENOENT) return -1;
    if (existed) {
        int err = S_ISLNK(seen.st_mode)      ? ELOOP
                  : !S_ISREG(seen.st_mode)   ? EINVAL
                  : seen.st_uid != geteuid() ? EPERM
                                             : 0;
        if (err != 0) {
            errno = err;
            return -1;
        }
    }
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    if (!existed) flags |= O_CREAT | O_EXCL;
    int fd;
    do {
        fd = open(path, flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
        err = EPERM;
    else if (existed && (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino))
        err = ESTALE; // replaced between the look and the open
    if (err == 0 && fd < TRACE_OWN_FD_MIN) {
        // Above every number a variable can name: a text target at a
        // closed 3 must never find this file there.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, TRACE_OWN_FD_MIN);
        if (moved < 0) {
            err = errno;
        } else {
            close(fd);
            fd = moved;
        }
    }
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int PosixOpenAppend(const char *path) {
    if (path == nullptr || path[0] != '/') {
        errno = EINVAL;
        return -1;
    }
    int fd = OpenCheckedOnce(path);
    // Made or removed at the name between the look and the open: one more
    // look, no more.
    if (fd < 0 && (errno == EEXIST || errno == ENOENT || errno == ESTALE))
        fd = OpenCheckedOnce(path);
    return fd;
}

// Waits until fd may take a write or the time is up. An error or a hang-up
// counts as ready: the write then says what it is.
static bool AwaitWritable(int fd, uint32_t waitMs) {
    uint64_t deadline = MonotonicMs() + waitMs;
    for (;;) {
        struct pollfd p = {fd, POLLOUT, 0};
        uint64_t now = MonotonicMs();
        int n = poll(&p, 1, now >= deadline ? 0 : (int)(deadline - now));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true;
    }
}

// A pipe's own descriptor may be blocking, and is shared with the caller,
// so its flags are not ours to change. A fresh open of the same pipe is
// ours: non-blocking, a line of at most PIPE_BUF bytes goes in whole or
// not at all. ENXIO: the pipe has no reader left.
static int OpenPipeNonBlocking(int fd) {
    char name[32];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    int own;
    do {
        own = open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (own < 0 && errno == EINTR);
    return own;
}

// Whether a write to fd would stop the caller: fd is its controlling
// terminal, set to stop background output (stty tostop), the caller is in
// a background process group, and SIGTTOU would stop it (neither ignored
// nor blocked: then the write simply goes out). Such a line is dropped.
static bool WouldStopCaller(int fd) {
    struct termios mode;
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0 || !(mode.c_lflag & TOSTOP)) return false;
    pid_t foreground = tcgetpgrp(fd);
    if (foreground < 0 || foreground == getpgrp()) return false;
    struct sigaction ttou;
    sigset_t mask;
    if (sigaction(SIGTTOU, nullptr, &ttou) == 0 && ttou.sa_handler == SIG_IGN) return false;
    return !(pthread_sigmask(SIG_SETMASK, nullptr, &mask) == 0 && sigismember(&mask, SIGTTOU) == 1);
}

// One write that cannot raise SIGPIPE in the caller: a socket's send has
// MSG_NOSIGNAL; elsewhere SIGPIPE is blocked in this thread around the
// write and the one the write raised is taken back before the unblock
// (one that was pending before is left for the caller).
static ssize_t WriteQuietly(int fd, const void *data, size_t size, bool socket) {
    ssize_t n;
    if (socket) {
        do {
            n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    sigset_t pipeSet, saved, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // A terminal's SIGTTOU blocked too: a caller sent to the background
    // after the look (WouldStopCaller) is written to, not stopped.
    sigset_t blocked = pipeSet;
    sigaddset(&blocked, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &blocked, &saved);
    bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    do {
        n = write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    int err = errno;
    if (n < 0 && err == EPIPE && !wasPending) {
        const struct timespec none = {0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    errno = err;
    return n;
}

// A line that went out in part ends in a newline of its own, so the next
// line (of this process or another) starts a line of its own. On a full
// file system even that byte may find no room: the fragment's last byte,
// which has its room, is made the newline instead, through an open of the
// file without O_APPEND (where the write of an O_APPEND descriptor would
// go to the end).
static void EndFragment(int fd, bool regular, bool socket) {
    if (AwaitWritable(fd, TRACE_WRITE_WAIT_MS) && WriteQuietly(fd, "\n", 1, socket) == 1) return;
    if (!regular) return;
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end <= 0) return;
    char name[32];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    int own = open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (own < 0) return;
    // Best effort: a fragment that stays unended is all that is lost.
    if (pwrite(own, "\n", 1, end - 1) != 1) {
    }
    close(own);
}

long PosixWriteFd(int fd, const void *data, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    bool regular = S_ISREG(st.st_mode), socket = S_ISSOCK(st.st_mode);
    int target = fd, own = -1;
    if (S_ISFIFO(st.st_mode)) {
        own = OpenPipeNonBlocking(fd);
        if (own < 0 && errno == ENXIO) {
            errno = EPIPE;
            return -1;
        }
        if (own >= 0) target = own;
    }
    long result = -1;
    if (!regular && !socket && WouldStopCaller(target)) {
        errno = EIO; // the line is dropped; the trace says so once (trace.h)
    } else if (!regular && !AwaitWritable(target, TRACE_WRITE_WAIT_MS)) {
        errno = EAGAIN;
    } else {
        ssize_t n = WriteQuietly(target, data, size, socket);
        int err = errno;
        if (n > 0 && (size_t)n < size) {
            EndFragment(target, regular, socket);
            err = regular ? ENOSPC : EAGAIN;
            n = -1;
        }
        result = (long)n;
        errno = err;
    }
    if (own >= 0) {
        int err = errno;
        close(own);
        errno = err;
    }
    return result;
}

void PosixCloseFd(int fd) {
    (void)close(fd);
}
