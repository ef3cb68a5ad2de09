// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's log file: where its tail starts found backwards in blocks
// (linear in what is read, a long log never held whole), and its growth
// followed, in whole lines, by a bounded poll that ends on SIGINT or
// SIGTERM. A link at the log's name is never followed.
#include "tools/zephctl/admin/node_log_view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>

#include "api/tool_door.h"
#include "base/sleep_ms.h"

namespace zephctl {

const char *const nodeServiceUnit = "zeph-node.service";

namespace {

const size_t blockSize = 65536;

// The longest line shown whole: the node writes lines of at most 1 KiB, so
// a longer run (a crash's NULs, a file written over) is cut, and memory
// stays a few lines whatever the file holds.
const size_t lineMax = 16384;

// Bytes before the follower's offset that must still be there: a file
// cut and written again past its old length is seen by them.
const size_t witnessSize = 64;

volatile sig_atomic_t stopFollowing = 0;

extern "C" void OnStopSignal(int) {
    stopFollowing = 1;
}

std::string ErrnoText(const std::string &path, int err) {
    if (err == ELOOP)
        return "the node's log '" + path + "' is a symbolic link, which is not followed";
    return "cannot read the node's log '" + path + "': " + strerror(err);
}

// Reads up to len bytes at offset; the count, or -1 on a read error.
ssize_t ReadAt(int fd, long long offset, char *buf, size_t len) {
    size_t got = 0;
    while (got < len) {
        ssize_t n = pread(fd, buf + got, len - got, (off_t)(offset + (long long)got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

// The log file itself: never through a link, never anything but a regular
// file, never a wait on a FIFO.
int OpenLog(const std::string &path, std::string *why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT) *why = ErrnoText(path, errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "the node's log '" + path + "' is not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

// Collects whole lines, each cut at lineMax with what was cut said.
struct LineSplitter {
    std::string line;
    size_t cut = 0;
    void Add(const char *p, size_t n, const std::function<void(std::string &&)> &emit) {
        while (n > 0) {
            const char *end = (const char *)memchr(p, '\n', n);
            size_t len = end ? (size_t)(end - p) : n;
            size_t room = line.size() < lineMax ? lineMax - line.size() : 0;
            line.append(p, len < room ? len : room);
            cut += len > room ? len - room : 0;
            if (!end) return;
            emit(Take());
            p = end + 1;
            n -= len + 1;
        }
    }
    std::string Take() {
        std::string out = std::move(line);
        if (cut > 0) out += " [" + std::to_string(cut) + " more bytes of this line not shown]";
        line.clear();
        cut = 0;
        return out;
    }
    bool Empty() const { return line.empty() && cut == 0; }
};

// Where the last count lines start: found backwards from the end, one
// block at a time, counting line ends only in the block just read.
bool FindTailStart(int fd, long long size, long count, long long *start) {
    std::string block(blockSize, '\0');
    long long pos = size;
    long ends = 0;
    bool lastByte = true; // the file's own last line end closes its last line
    while (pos > 0) {
        size_t len = pos < (long long)blockSize ? (size_t)pos : blockSize;
        pos -= (long long)len;
        if (ReadAt(fd, pos, block.data(), len) != (ssize_t)len) return false;
        for (size_t i = len; i-- > 0;) {
            if (block[i] != '\n') {
                lastByte = false;
                continue;
            }
            if (lastByte) {
                lastByte = false;
                continue;
            }
            if (++ends > count) {
                *start = pos + (long long)i + 1;
                return true;
            }
        }
    }
    *start = 0;
    return true;
}

} // namespace

long long LogFileSize(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : 0;
}

bool ReadLastLogLines(const std::string &path, long count, std::vector<std::string> *lines,
                      std::string *why) {
    lines->clear();
    why->clear();
    int fd = OpenLog(path, why);
    if (fd < 0) return why->empty();
    struct stat st;
    long long start = 0;
    bool ok = fstat(fd, &st) == 0;
    if (ok && count >= 0) ok = FindTailStart(fd, (long long)st.st_size, count, &start);
    // Forward from there, as the lines come: no more than the lines kept.
    LineSplitter split;
    std::string block(blockSize, '\0');
    auto keep = [lines](std::string &&line) { lines->push_back(std::move(line)); };
    for (long long pos = start; ok && pos < (long long)st.st_size;) {
        ssize_t n = ReadAt(fd, pos, block.data(), blockSize);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        split.Add(block.data(), (size_t)n, keep);
        pos += n;
    }
    if (!split.Empty()) lines->push_back(split.Take());
    if (!ok) *why = ErrnoText(path, errno ? errno : EIO);
    close(fd);
    if (count >= 0 && lines->size() > (size_t)count)
        lines->erase(lines->begin(), lines->end() - count);
    return ok;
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

    int status = 0, fd = -1;
    ino_t inode = 0;
    std::string witness; // the bytes just before offset, as read
    LineSplitter split;
    std::string buf(blockSize, '\0');
    auto print = [&out](std::string &&line) { out << line << '\n'; };
    auto restart = [&] {
        offset = 0;
        witness.clear();
        split = LineSplitter();
    };
    bool first = true;
    while (!stopFollowing) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                *why = ErrnoText(path, errno);
                status = 1;
                break;
            }
            // Gone: a new file starts from its beginning.
            if (fd >= 0) close(fd);
            fd = -1;
            restart();
            first = false;
            SleepMs(pollMs);
            continue;
        }
        if (fd < 0 || st.st_ino != inode) {
            if (fd >= 0) close(fd);
            fd = OpenLog(path, why);
            if (fd < 0) {
                if (why->empty()) { // removed meanwhile
                    SleepMs(pollMs);
                    continue;
                }
                status = 1;
                break;
            }
            if (fstat(fd, &st) != 0) {
                *why = ErrnoText(path, errno);
                status = 1;
                break;
            }
            if (!first) restart();
            inode = st.st_ino;
            if (first && offset > 0) {
                long long from =
                    offset > (long long)witnessSize ? offset - (long long)witnessSize : 0;
                witness.resize((size_t)(offset - from));
                if (ReadAt(fd, from, witness.data(), witness.size()) != (ssize_t)witness.size())
                    witness.clear();
            }
            first = false;
        } else if (fstat(fd, &st) != 0) {
            *why = ErrnoText(path, errno);
            status = 1;
            break;
        }
        // Cut shorter, or cut and written again: the bytes before offset
        // are not the ones read there.
        if (st.st_size < offset) restart();
        if (!witness.empty()) {
            std::string now(witness.size(), '\0');
            long long at = offset - (long long)witness.size();
            if (ReadAt(fd, at, now.data(), now.size()) != (ssize_t)now.size() || now != witness)
                restart();
        }
        ssize_t n;
        while (!stopFollowing && offset < st.st_size &&
               (n = ReadAt(fd, offset, buf.data(), buf.size())) > 0) {
            split.Add(buf.data(), (size_t)n, print);
            offset += n;
            size_t keep = (size_t)n < witnessSize ? (size_t)n : witnessSize;
            witness.append(buf.data() + n - keep, keep);
            if (witness.size() > witnessSize) witness.erase(0, witness.size() - witnessSize);
        }
        out.flush();
        SleepMs(pollMs);
    }
    if (fd >= 0) close(fd);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    return status;
}

} // namespace zephctl
