// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * regular_file.h - the one way the library, the stand-in node and zephctl
 * open a file of the node's: without waiting and only as a regular file.
 *
 * A FIFO without a writer (or a device) at the name would block a plain
 * open for good, and a symbolic link planted in a directory others can
 * write would hand a privileged caller the link's target. The open is
 * non-blocking (O_NONBLOCK is cleared again once the file is open), adds
 * O_CLOEXEC and O_NOCTTY, and refuses anything but a regular file.
 */
#ifndef ZEPH_BASE_REGULAR_FILE_H
#define ZEPH_BASE_REGULAR_FILE_H

#include <sys/types.h>

/* Whether a symbolic link at the name is followed. */
typedef enum { REGULAR_FILE_NO_LINK = 0, REGULAR_FILE_FOLLOW_LINK = 1 } REGULAR_FILE_LINKS;

/* Opens path with flags and mode as for open(2) (O_CREAT, O_EXCL allowed).
   The descriptor, or -1 with errno set: ELOOP for a symbolic link refused,
   EINVAL for anything but a regular file, else the open's own error. */
int OpenRegularFile(const char *path, int flags, mode_t mode, REGULAR_FILE_LINKS links);

#endif /* ZEPH_BASE_REGULAR_FILE_H */
