// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's log file: its tail read backwards in blocks (a long log is
// never read whole), and its growth followed by a bounded poll that ends
// on SIGINT or SIGTERM.
#include "tools/zephctl/admin/node_log_view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "api/tool_door.h"

namespace zephctl {

const char *const nodeServiceUnit = "zeph-node.service";

namespace {

const size_t blockSize = 65536;

volatile sig_atomic_t stopFollowing = 0;

extern "C" void OnStopSignal(int) {
    stopFollowing = 1;
}

std::string ErrnoText(const std::string &path, int err) {
    return "cannot read the node's log '" + path + "': " + strerror(err);
}

// Reads len bytes at offset; false on a read error.
bool ReadAt(int fd, long long offset, char *buf, size_t len) {
    while (len > 0) {
        ssize_t n = pread(fd, buf, len, (off_t)offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf += n;
        len -= (size_t)n;
        offset += n;
    }
    return true;
}

} // namespace

long long LogFileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : 0;
}

bool ReadLastLogLines(const std::string &path, long count, std::vector<std::string> *lines,
                      std::string *why) {
    lines->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        *why = ErrnoText(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "the node's log '" + path + "' is not a regular file";
        close(fd);
        return false;
    }
    // Backwards from the end until count line ends precede the kept text.
    long long start = st.st_size;
    std::string tail;
    std::string block(blockSize, '\0');
    for (;;) {
        size_t ends = 0;
        for (char c : tail)
            ends += c == '\n' ? 1 : 0;
        // The last line end closes the last line, it does not open one.
        if (count >= 0 && ends > (size_t)count) break;
        if (start == 0) break;
        size_t len = start < (long long)blockSize ? (size_t)start : blockSize;
        start -= (long long)len;
        if (!ReadAt(fd, start, block.data(), len)) {
            *why = ErrnoText(path, errno ? errno : EIO);
            close(fd);
            return false;
        }
        tail.insert(0, block.data(), len);
    }
    close(fd);
    size_t pos = 0;
    while (pos < tail.size()) {
        size_t end = tail.find('\n', pos);
        if (end == std::string::npos) end = tail.size();
        lines->push_back(tail.substr(pos, end - pos));
        pos = end + 1;
    }
    // A block boundary may have cut the first line: only whole lines count.
    if (start > 0 && !lines->empty()) lines->erase(lines->begin());
    if (count >= 0 && lines->size() > (size_t)count)
        lines->erase(lines->begin(), lines->end() - count);
    return true;
}

int FollowLogFile(const std::string &path, long long offset, std::ostream &out, long pollMs,
                  std::string *why) {
    stopFollowing = 0;
    struct sigaction act {
    }, oldInt{}, oldTerm{};
    act.sa_handler = OnStopSignal;
    sigemptyset(&act.sa_mask);
    sigaction(SIGINT, &act, &oldInt);
    sigaction(SIGTERM, &act, &oldTerm);

    int status = 0;
    ino_t inode = 0;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) inode = st.st_ino;
    std::string buf(blockSize, '\0');
    while (!stopFollowing) {
        if (stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                *why = ErrnoText(path, errno);
                status = 1;
                break;
            }
            offset = 0; // gone: a new file starts from its beginning
            SleepMs(pollMs);
            continue;
        }
        if (st.st_ino != inode || st.st_size < offset) {
            inode = st.st_ino;
            offset = 0;
        }
        if (st.st_size > offset) {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0) {
                *why = ErrnoText(path, errno);
                status = 1;
                break;
            }
            ssize_t n;
            while (!stopFollowing && (n = pread(fd, buf.data(), buf.size(), (off_t)offset)) > 0) {
                out.write(buf.data(), n);
                offset += n;
            }
            close(fd);
            out.flush();
        }
        SleepMs(pollMs);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    return status;
}

} // namespace zephctl
