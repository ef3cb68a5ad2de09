// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * atomic_file.h - replacing a file so that readers see the old content or
 * the new, never a torn file, and nothing is written through a link.
 *
 * Calling sequence:
 *
 *     ATOMIC_FILE f;
 *     if (AtomicFileBegin(&f, path, 0644) != 0) return failure;   // errno
 *     if (AtomicFileWrite(&f, data, size) != 0) {                 // any number of times
 *         AtomicFileRollback(&f);
 *         return failure;
 *     }
 *     if (AtomicFileCommit(&f) != 0) return failure;              // rolled back already
 *
 * Begin creates a temporary file of its own beside path (O_EXCL and
 * O_NOFOLLOW, mode under the umask, as a plain create would give) and
 * refuses when path names a symbolic link (ELOOP): the rename would only
 * replace the link, but a link there is someone else's doing. Commit flushes the temporary file to
 * disk, renames it over path and flushes the directory; on any failure it removes the temporary
 * file, so the directory holds what it held before. Rollback removes the temporary file; it may be
 * called at any point after Begin, more than once, and after Commit, where it does nothing. A
 * writer killed between Begin and Commit leaves its temporary file (PATH.tmp.PID.N.US: pid, count,
 * microseconds) and path untouched.
 */
#ifndef ZEPH_BASE_ATOMIC_FILE_H
#define ZEPH_BASE_ATOMIC_FILE_H

#include <stddef.h>
#include <sys/types.h>

#define ATOMIC_FILE_PATH_MAX 4096

typedef struct atomic_file {
    int fd;                          /* the temporary file; -1 when none is open */
    int failed;                      /* a write failed: Commit refuses */
    char path[ATOMIC_FILE_PATH_MAX]; /* the file replaced */
    char temp[ATOMIC_FILE_PATH_MAX]; /* the temporary file beside it; "" when none */
} ATOMIC_FILE;

/* 0, or -1 with errno (ENAMETOOLONG when path leaves no room for the
   temporary name). */
int AtomicFileBegin(ATOMIC_FILE *f, const char *path, mode_t mode);
/* Writes all size bytes; 0, or -1 with errno (Commit then fails too). */
int AtomicFileWrite(ATOMIC_FILE *f, const void *data, size_t size);
/* 0 when path now holds what was written; -1 with errno, path untouched. */
int AtomicFileCommit(ATOMIC_FILE *f);
void AtomicFileRollback(ATOMIC_FILE *f);

#endif /* ZEPH_BASE_ATOMIC_FILE_H */
