// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The regular-file open shared by the library, the stand-in node and zephctl.
#include "base/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char *path, int flags, mode_t mode, REGULAR_FILE_LINKS links) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int extra = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == REGULAR_FILE_NO_LINK) extra |= O_NOFOLLOW;
    int fd = open(path, flags | extra, mode);
    if (fd < 0) return -1;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    int err = 0;
    if (fstat(fd, &st) != 0 || fl < 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}
