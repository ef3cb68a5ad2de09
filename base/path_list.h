// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * path_list.h - the walk along a ':'-separated list of directories (DPATH,
 * PATH), shared by the library, the stand-in node and zephctl so that all
 * of them read a list the same way.
 *
 * An empty entry (a leading, trailing or doubled ':') names no directory
 * and is passed over: the current directory is searched only when the list
 * names it, as ".".
 */
#ifndef ZEPH_BASE_PATH_LIST_H
#define ZEPH_BASE_PATH_LIST_H

#include <stddef.h>

/* Takes the next non-empty entry from *cursor, which starts at the list and
   is advanced past the entry. 1 and the entry (*dir, *dirLen bytes, not
   terminated) when there is one; 0 at the end of the list. */
int NextPathEntry(const char **cursor, const char **dir, size_t *dirLen);

/* Joins dir (dirLen bytes) and name with one '/' between them into path.
   0 when it fits pathSize; 1, and path empty, when it would be cut. */
int JoinPathEntry(char *path, size_t pathSize, const char *dir, size_t dirLen, const char *name);

/* Results of FindFileOnList. */
#define PATH_LIST_FOUND 0
#define PATH_LIST_NOT_FOUND 1
#define PATH_LIST_TOO_LONG 2

/* The first entry of list (may be NULL) whose directory holds fileName as
   a regular file (a FIFO would block its reader), its path in path. An
   entry too long to be joined with the name ends the search with
   PATH_LIST_TOO_LONG: passing over it would take the file of a later
   entry, another node's. Unreachable directories are passed over. */
int FindFileOnList(const char *list, const char *fileName, char *path, size_t pathSize);

#endif /* ZEPH_BASE_PATH_LIST_H */
