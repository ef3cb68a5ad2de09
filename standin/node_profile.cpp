// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's profile QV.INI: where the node home is (the first directory
// along DPATH that holds it) and the values of its keys, read as the
// library's profile lookup reads them.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/path_list.h"
#include "base/profile_value.h"
#include "standin/node_state.h"

// A profile larger than this is not one of ours.
static const off_t maxProfileSize = 1024 * 1024;

// The library's own search for QV.INI along DPATH (base/path_list.h): an
// entry too long for the name fails the search, as it fails the library's.
int FindNodeHome(char *home, size_t homeSize) {
    char profile[ZEPH_PATH_MAX]; // the library's bound for the profile's path
    int rc = FindFileOnList(getenv("DPATH"), NODE_PROFILE, profile, sizeof profile);
    if (rc == PATH_LIST_TOO_LONG) return NODE_HOME_BAD_ARGUMENT;
    if (rc != PATH_LIST_FOUND) return NODE_HOME_NOT_FOUND;
    size_t dirLen = strlen(profile) - strlen(NODE_PROFILE);
    profile[dirLen > 1 ? dirLen - 1 : dirLen] = '\0'; // the entry, without its last '/'

    char real[PATH_MAX];
    if (!realpath(profile, real)) return NODE_HOME_NOT_FOUND;
    return CopyString(home, homeSize, real) == 0 ? NODE_HOME_OK : NODE_HOME_BAD_ARGUMENT;
}

int CheckNodeHome(const char *dir) {
    char path[NODE_PATH_LEN];
    if (!dir || FormHomePath(path, sizeof path, dir, NODE_PROFILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? NODE_HOME_OK : NODE_HOME_NOT_FOUND;
}

int GetProfileValue(const char *home, const char *key, char *value, size_t valueSize) {
    char path[NODE_PATH_LEN];
    if (FormHomePath(path, sizeof path, home, NODE_PROFILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? NODE_HOME_NOT_FOUND : NODE_HOME_IO_ERROR;
    std::string data;
    char buf[4096];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || (off_t)(data.size() + (size_t)got) > maxProfileSize) {
            close(fd);
            return got < 0 ? NODE_HOME_IO_ERROR : NODE_HOME_CORRUPT;
        }
        data.append(buf, (size_t)got);
    }
    close(fd);
    // The library's own reading of the text: the node shows the directory
    // that START_ZEPH will use.
    char found[ZEPH_PATH_MAX];
    if (FindProfileValue(data.data(), data.size(), key, found) != INI_OK) return NODE_HOME_CORRUPT;
    return CopyString(value, valueSize, found) == 0 ? NODE_HOME_OK : NODE_HOME_BAD_ARGUMENT;
}
