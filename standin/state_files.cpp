// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's state files: paths within the home, whole-file reads, and
// atomic replacement, so a crash or a kill leaves the old file or the new
// one, never a torn one. A link at a state file's name is refused, read or
// written: the node never acts on a file someone planted there.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/regular_file.h"
#include "standin/node_state.h"

// A state file larger than this is not one of ours.
static const off_t maxStateFileSize = 64L * 1024 * 1024;

// Joins home and rel with one slash. snprintf returns the length the whole path needs, so a result
// of size or more means it was cut, and a cut path is refused rather than used. "/h" with "ab"
// makes 5 characters: size 5 fails for want of room for the NUL, size 6 passes.
int FormHomePath(char *path, size_t size, const char *home, const char *rel) {
    if (!home || !*home) return NODE_HOME_BAD_ARGUMENT;
    int n = snprintf(path, size, "%s/%s", home, rel);
    return n > 0 && (size_t)n < size ? NODE_HOME_OK : NODE_HOME_BAD_ARGUMENT;
}

int FormStatePath(char *path, size_t size, const char *home, const char *name) {
    char rel[256];
    int n = snprintf(rel, sizeof rel, "%s/%s", NODE_STATE_DIR, name);
    if (n < 0 || (size_t)n >= sizeof rel) return NODE_HOME_BAD_ARGUMENT;
    return FormHomePath(path, size, home, rel);
}

// Callers tell a refused file from an I/O error by errno, so they must test it before another call
// can change it.
int OpenStateFile(const char *path, int flags, mode_t mode) {
    return OpenRegularFile(path, flags, mode, REGULAR_FILE_NO_LINK);
}

// Opens a state file for reading and writing, creating it and the state directory when missing;
// LockNodeState gets its lock file this way. On success the caller owns *fd; on failure it is -1.
int OpenStateDirFile(const char *home, const char *name, int *fd) {
    *fd = -1;
    char dir[NODE_PATH_LEN], path[NODE_PATH_LEN];
    if (FormHomePath(dir, sizeof dir, home, NODE_STATE_DIR) != NODE_HOME_OK ||
        FormStatePath(path, sizeof path, home, name) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    // EEXIST is the normal case after the first run, and also covers another process making the
    // directory first. mkdir makes one level only, so home itself must exist.
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return NODE_HOME_IO_ERROR;
    *fd = OpenStateFile(path, O_RDWR | O_CREAT, 0644);
    if (*fd >= 0) return NODE_HOME_OK;
    return errno == EINVAL || errno == ELOOP ? NODE_HOME_CORRUPT : NODE_HOME_IO_ERROR;
}

// Appends to data and leaves fd open for the caller to close. On failure data may hold part of the
// file.
static int ReadFd(int fd, std::string *data) {
    struct stat st;
    if (fstat(fd, &st) != 0) return NODE_HOME_IO_ERROR;
    if (!S_ISREG(st.st_mode) || st.st_size > maxStateFileSize) return NODE_HOME_CORRUPT;
    char buf[8192];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return NODE_HOME_IO_ERROR;
        if (got == 0) return NODE_HOME_OK;
        data->append(buf, (size_t)got);
        // The file can grow after fstat, so the limit is checked again on what was really read.
        if ((off_t)data->size() > maxStateFileSize) return NODE_HOME_CORRUPT;
    }
}

// A failure part way leaves the records parsed so far in the vector, so callers must go by the
// return code.
int ReadStateFile(const char *home, const char *name, std::vector<STATE_RECORD> *records) {
    records->clear();
    char path[NODE_PATH_LEN];
    int rc = FormStatePath(path, sizeof path, home, name);
    if (rc != NODE_HOME_OK) return rc;
    int fd = OpenStateFile(path, O_RDONLY, 0);
    // A file not yet written counts as an empty one.
    if (fd < 0 && errno == ENOENT) return NODE_HOME_OK;
    if (fd < 0) return errno == EINVAL || errno == ELOOP ? NODE_HOME_CORRUPT : NODE_HOME_IO_ERROR;
    std::string data;
    rc = ReadFd(fd, &data);
    close(fd);
    if (rc != NODE_HOME_OK) return rc;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos) return NODE_HOME_CORRUPT; // every line ends in '\n'
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        STATE_RECORD record;
        if (ParseStateLine(line, &record) != 0) return NODE_HOME_CORRUPT;
        records->push_back(record);
    }
    return NODE_HOME_OK;
}

// Replaces the whole file, so a caller changing one record must hold the state lock from its read
// to this write, or another process's change is lost. No records gives an empty file, which
// ReadStateFile reads back as none.
int WriteStateFile(const char *home, const char *name, const std::vector<STATE_RECORD> &records) {
    char path[NODE_PATH_LEN];
    int rc = FormStatePath(path, sizeof path, home, name);
    if (rc != NODE_HOME_OK) return rc;
    std::string data;
    for (const STATE_RECORD &record : records) {
        if (record.empty()) continue;
        data += FormatStateLine(record);
        data += '\n';
    }
    return ReplaceFileAtomically(path, data, 0644);
}

// Once begun, the replacement ends in a rollback or a commit.
int ReplaceFileAtomically(const char *path, const std::string &data, mode_t mode) {
    ATOMIC_FILE f;
    if (AtomicFileBegin(&f, path, mode) != 0)
        return errno == ENAMETOOLONG               ? NODE_HOME_BAD_ARGUMENT
               : errno == ELOOP || errno == EINVAL ? NODE_HOME_CORRUPT
                                                   : NODE_HOME_IO_ERROR;
    if (AtomicFileWrite(&f, data.data(), data.size()) != 0) {
        AtomicFileRollback(&f);
        return NODE_HOME_IO_ERROR;
    }
    return AtomicFileCommit(&f) == 0 ? NODE_HOME_OK : NODE_HOME_IO_ERROR;
}
