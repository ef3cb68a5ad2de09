// The node's state files: paths within the home, whole-file reads, and
// atomic replacement, so a crash or a kill leaves the old file or the new
// one, never a torn one.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "standin/node_state.h"

// A state file larger than this is not one of ours.
static const off_t maxStateFileSize = 64L * 1024 * 1024;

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

int OpenStateFile(const char *path, int flags, mode_t mode) {
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return -1;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || fl < 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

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
        if ((off_t)data->size() > maxStateFileSize) return NODE_HOME_CORRUPT;
    }
}

int ReadStateFile(const char *home, const char *name, std::vector<STATE_RECORD> *records) {
    records->clear();
    char path[NODE_PATH_LEN];
    int rc = FormStatePath(path, sizeof path, home, name);
    if (rc != NODE_HOME_OK) return rc;
    int fd = OpenStateFile(path, O_RDONLY, 0);
    if (fd < 0 && errno == ENOENT) return NODE_HOME_OK;
    if (fd < 0) return errno == EINVAL ? NODE_HOME_CORRUPT : NODE_HOME_IO_ERROR;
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

static int WriteAll(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += (size_t)n;
    }
    return 0;
}

static int SyncDirectoryOf(const char *path) {
    std::string dir(path);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc = fsync(fd);
    close(fd);
    return rc;
}

int ReplaceFileAtomically(const char *path, const std::string &data, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    char temp[NODE_PATH_LEN];
    int fd = -1;
    // A name of our own with O_EXCL, so the file gets mode under the umask
    // as a plain create would; a clash with a leftover is retried.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int n = snprintf(temp, sizeof temp, "%s.tmp.%ld.%u.%ld", path, (long)getpid(),
                         counter.fetch_add(1), (long)now.tv_nsec);
        if (n < 0 || (size_t)n >= sizeof temp) return NODE_HOME_BAD_ARGUMENT;
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return NODE_HOME_IO_ERROR;
    }
    if (fd < 0) return NODE_HOME_IO_ERROR;
    bool ok = WriteAll(fd, data) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp, path) != 0) {
        unlink(temp);
        return NODE_HOME_IO_ERROR;
    }
    // The rename itself reaches the disk with the directory.
    return SyncDirectoryOf(path) == 0 ? NODE_HOME_OK : NODE_HOME_IO_ERROR;
}
