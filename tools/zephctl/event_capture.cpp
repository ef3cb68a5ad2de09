// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// The events' own descriptor: an anonymous file (memfd, else an unnamed
// temporary file) placed at a free number from 3 to 9, read back from its
// start once the verb has returned.
#include "tools/zephctl/event_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/regular_file.h"
#include "node/trace.h"

namespace zephctl {

namespace {

const char eventVariable[] = "ZEPH_TRACE_EVENT";
const char textVariable[] = "ZEPH_TRACE";

int OpenAnonymousFile() {
    int fd = memfd_create("zephctl-events", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    for (const char *dir : {"/dev/shm", "/tmp"}) {
        fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
    return -1;
}

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// fd moved to a number from 3 to 9 that nothing holds; -1 when all are
// taken (fd is closed then).
int PlaceInTraceRange(int fd) {
    if (fd >= 3 && fd <= 9) return fd;
    for (int n = 3; n <= 9; n++) {
        if (IsOpen(n)) continue;
        if (dup3(fd, n, O_CLOEXEC) == n) {
            close(fd);
            return n;
        }
    }
    close(fd);
    return -1;
}

std::string ReadFromStart(int fd) {
    std::string text;
    char buf[65536];
    off_t off = 0;
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, (size_t)n);
        off += n;
    }
    return text;
}

// One line in one write, made again only when interrupted before writing
// anything: a second write for the rest could land in the middle of another
// process's line.
bool WriteLine(int fd, const char *p, size_t n) {
    ssize_t w;
    do {
        w = write(fd, p, n);
    } while (w < 0 && errno == EINTR);
    return w == (ssize_t)n;
}

std::optional<std::string> Saved(const char *name) {
    const char *v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Puts a variable back as it was, whatever issue() did.
struct RestoreVariable {
    const char *name;
    std::optional<std::string> saved;
    ~RestoreVariable() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
};

} // namespace

TraceTarget ParseTraceTarget(const char *value) {
    // The library's own reading of the value (node/trace.h), so that both
    // take every value alike.
    TraceTarget t;
    int fd = -1;
    switch (::ParseTraceTarget(value, &fd)) {
    case TRACE_TARGET_FD:
        t.kind = fd == 2 ? TraceTarget::Stderr : TraceTarget::Descriptor;
        t.fd = fd == 2 ? -1 : fd;
        break;
    case TRACE_TARGET_PATH:
        t.kind = TraceTarget::File;
        t.path = value;
        break;
    case TRACE_TARGET_OFF:
        break;
    }
    return t;
}

void ForwardEventLines(const TraceTarget &target, const std::string &text) {
    if (target.kind == TraceTarget::Off || text.empty()) return;
    int fd = target.kind == TraceTarget::Stderr ? 2 : target.fd;
    if (target.kind == TraceTarget::File) {
        // As the library takes a path: appended, created 0600, no symbolic
        // link at the end, a regular file only (O_NONBLOCK: a FIFO there
        // must not hold zephctl up in open).
        fd = OpenRegularFile(target.path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600,
                             REGULAR_FILE_NO_LINK);
        if (fd < 0) return;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        if (!WriteLine(fd, text.data() + pos, end - pos)) break;
        pos = end;
    }
    if (target.kind == TraceTarget::File) close(fd);
}

CapturedEvents CaptureEvents(const std::function<void()> &issue, CaptureFor whose) {
    CapturedEvents c;
    const std::optional<std::string> saved = Saved(eventVariable);

    int fd = OpenAnonymousFile();
    if (fd < 0)
        c.problem = std::string("no file for the verb's events: ") + strerror(errno);
    else if ((fd = PlaceInTraceRange(fd)) < 0)
        c.problem = "no descriptor from 3 to 9 is free for the verb's events";
    if (fd < 0) {
        // A look's account is not the caller's: without a descriptor the
        // look runs untraced.
        RestoreVariable restoreEvents{eventVariable, saved};
        RestoreVariable restoreText{textVariable, Saved(textVariable)};
        if (whose == CaptureFor::Look) {
            unsetenv(eventVariable);
            unsetenv(textVariable);
        }
        issue();
        return c;
    }
    {
        RestoreVariable restoreEvents{eventVariable, saved};
        RestoreVariable restoreText{textVariable, Saved(textVariable)};
        setenv(eventVariable, std::to_string(fd).c_str(), 1);
        if (whose == CaptureFor::Look) unsetenv(textVariable);
        try {
            issue();
        } catch (...) {
            close(fd);
            throw;
        }
    }
    c.text = ReadFromStart(fd);
    close(fd);
    c.ok = true;
    if (whose == CaptureFor::Verb)
        ForwardEventLines(ParseTraceTarget(saved ? saved->c_str() : nullptr), c.text);
    return c;
}

} // namespace zephctl
