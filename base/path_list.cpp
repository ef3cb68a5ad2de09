// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The walk along a ':'-separated directory list.
#include <string.h>
#include <sys/stat.h>

#include "base/path_list.h"

// Finds a file along a directory list: FindFileOnList draws entries from NextPathEntry, joins each
// to the name with JoinPathEntry and stops at the first regular file.
int NextPathEntry(const char **cursor, const char **dir, size_t *dirLen) {
    const char *p = *cursor;
    if (p == nullptr) return 0;
    // Empty entries are skipped, so "::/a" yields just "/a", not the current directory.
    while (*p == ':')
        ++p;
    if (*p == '\0') {
        *cursor = p;
        return 0;
    }
    size_t len = strcspn(p, ":");
    *dir = p;
    *dirLen = len;
    *cursor = p + len;
    return 1;
}

int JoinPathEntry(char *path, size_t pathSize, const char *dir, size_t dirLen, const char *name) {
    if (pathSize == 0) return 1;
    size_t nameLen = strlen(name);
    size_t slash = dirLen > 0 && dir[dirLen - 1] != '/' ? 1 : 0;
    size_t len = dirLen + slash + nameLen;
    // The NUL needs room too: "/a" and "b" make 4 characters and need a pathSize of 5.
    if (len >= pathSize) {
        path[0] = '\0';
        return 1;
    }
    memmove(path, dir, dirLen);
    if (slash) path[dirLen] = '/';
    memcpy(path + dirLen + slash, name, nameLen);
    path[len] = '\0';
    return 0;
}

int FindFileOnList(const char *list, const char *fileName, char *path, size_t pathSize) {
    if (!fileName || !path || pathSize == 0) return PATH_LIST_NOT_FOUND;
    path[0] = '\0';
    const char *dir;
    size_t dirLen;
    for (const char *cursor = list; NextPathEntry(&cursor, &dir, &dirLen);) {
        // One entry too long ends the search, even if later ones would fit.
        if (JoinPathEntry(path, pathSize, dir, dirLen, fileName) != 0) return PATH_LIST_TOO_LONG;
        struct stat st;
        // stat follows links, so a link to a regular file counts.
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) return PATH_LIST_FOUND;
    }
    path[0] = '\0';
    return PATH_LIST_NOT_FOUND;
}
