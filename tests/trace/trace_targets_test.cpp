// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The trace's real targets under a verb: whatever becomes of a target (a
// reader gone, a pipe nobody reads, a full file system, a descriptor
// closed or taken by another file, a FIFO or a device at the path), the
// caller lives, the verb reports what it reports untraced, and no line of
// the trace is left without its end.
//
// Each case is a caller of its own: a forked child sets up its
// descriptors and variables, calls ZEPHAPI and sends back the block's
// codes and what it found; a child that dies (SIGPIPE) or hangs fails the
// case.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "base/monotonic_ms.h"
#include "tests/support/test_files.h"

namespace {

// A DEFINE_LOCAL_LU_ZEPH whose name the library refuses before it calls
// the node: three trace lines (verb_start, failure, verb_end), no node.
DEFINE_LOCAL_LU_ZEPH BadNameBlock() {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    const unsigned char name[8] = {0xF1, 0xC2, 0xC1, 0xC4, 0x40, 0x40, 0x40, 0x40}; // "1BAD"
    memcpy(b.lu_name, name, sizeof name);
    return b;
}

struct Codes {
    uint16_t primary;
    uint32_t secondary;
};

Codes RunVerb() {
    DEFINE_LOCAL_LU_ZEPH b = BadNameBlock();
    ZEPHAPI(&b);
    return Codes{b.primary_rc, b.secondary_rc};
}

// Every line of a JSON trace: all ended by '\n'; *invalid counts those
// that are not JSON objects.
std::vector<nlohmann::json> JsonLines(const std::string &text, int *invalid) {
    std::vector<nlohmann::json> out;
    *invalid = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (nlohmann::json::accept(line))
            out.push_back(nlohmann::json::parse(line));
        else
            ++*invalid;
    }
    return out;
}

// What a case says of the trace it left, from inside the caller (a file
// system mounted there is seen only there): "" when all is well.
using Check = std::function<std::string()>;

struct TargetCase {
    const char *name;
    // In the caller, before the verb: descriptors and variables. Returns
    // "" or why the case cannot run here (then skipped).
    std::function<std::string(const std::string &dir)> arrange;
    // In the caller, after the verb.
    std::function<std::string(const std::string &dir)> check;
};

// The case by its name in test output, not as the bytes of the record.
void PrintTo(const TargetCase &c, std::ostream *os) {
    *os << c.name;
}

void SetVars(const char *text, const char *event) {
    if (text)
        setenv("ZEPH_TRACE", text, 1);
    else
        unsetenv("ZEPH_TRACE");
    if (event)
        setenv("ZEPH_TRACE_EVENT", event, 1);
    else
        unsetenv("ZEPH_TRACE_EVENT");
}

// A pipe at fd whose reader has gone.
std::string PipeWithoutReader(int fd) {
    int p[2];
    if (pipe(p) != 0) return "pipe";
    close(p[0]);
    if (dup2(p[1], fd) != fd) return "dup2";
    if (p[1] != fd) close(p[1]);
    return "";
}

// A blocking pipe at fd, full, whose reader never reads (kept open).
std::string FullPipe(int fd) {
    int p[2];
    if (pipe(p) != 0) return "pipe";
    (void)fcntl(p[1], F_SETFL, O_NONBLOCK);
    char chunk[4096];
    memset(chunk, 'x', sizeof chunk);
    while (write(p[1], chunk, sizeof chunk) > 0) {
    }
    (void)fcntl(p[1], F_SETFL, 0);
    if (dup2(p[1], fd) != fd) return "dup2";
    close(p[1]);
    if (p[0] < 10 && dup2(p[0], 20) == 20) close(p[0]); // out of the targets' way
    return "";
}

std::string FileLines(const std::string &path, size_t want, const char *what) {
    bool ok = false;
    std::string text = zephtest::ReadFile(path, &ok);
    if (!ok) return std::string(what) + ": no file";
    if (!text.empty() && text.back() != '\n') return std::string(what) + ": a line without its end";
    int invalid = 0;
    std::vector<nlohmann::json> lines = JsonLines(text, &invalid);
    if (invalid != 0) return std::string(what) + ": a line that is not JSON: " + text;
    if (lines.size() != want)
        return std::string(what) + ": " + std::to_string(lines.size()) + " lines: " + text;
    return "";
}

// A file system of 64 KiB of its own at dir/fs (a private mount
// namespace, as root or in a user namespace); "" once mounted.
std::string MountSmallFs(const std::string &dir) {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return "no private mount namespace";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "mount private";
    std::string fs = dir + "/fs";
    if (mkdir(fs.c_str(), 0700) != 0) return "mkdir";
    if (mount("tmpfs", fs.c_str(), "tmpfs", 0, "size=64k") != 0) return "no tmpfs";
    return "";
}

// The trace file holds one line and has room for 60 bytes more in its
// last page; a filler takes every other page of the file system.
std::string FillSmallFs(const std::string &dir) {
    std::string fs = dir + "/fs";
    std::string pad = "{\"pad\":\"" + std::string(4096 - 60 - 11, 'p') + "\"}\n";
    if (!zephtest::WriteFile(fs + "/t.json", pad, 0600)) return "pad";
    int fd = open((fs + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return "filler";
    char chunk[512];
    memset(chunk, 'f', sizeof chunk);
    while (write(fd, chunk, sizeof chunk) > 0) {
    }
    close(fd);
    return "";
}

std::string CheckFullFs(const std::string &dir) {
    std::string fs = dir + "/fs", path = fs + "/t.json";
    std::string text = zephtest::ReadFile(path);
    if (text.size() <= 4096 - 60) return "the verb wrote nothing at all: no short write to test";
    if (text.back() != '\n') return "the cut line has no end: " + text.substr(4000);
    // Room again: the next verb's lines are whole lines of their own.
    unlink((fs + "/filler").c_str());
    Codes again = RunVerb();
    (void)again;
    int invalid = 0;
    std::vector<nlohmann::json> lines = JsonLines(zephtest::ReadFile(path), &invalid);
    if (invalid > 1) return "more than the one cut line is not JSON";
    if (lines.size() != 4) return "not the pad and the next verb's three lines";
    if (lines[1]["event"] != "verb_start" || lines[3]["event"] != "verb_end")
        return "the next verb's lines are not whole";
    return "";
}

// A FIFO whose reader waits in its open: the library must not open it
// (which would wake the reader with an end of file). The reader, a child,
// reports the first bytes it reads; the test itself writes "mark" after
// the verb.
pid_t fifoReader = -1;
int fifoResult = -1;

bool ReaderWaitsInOpen() {
    std::string wchan = "/proc/" + std::to_string(fifoReader) + "/wchan";
    return zephtest::ReadFile(wchan).find("partner") != std::string::npos;
}

std::string StartFifoReader(const std::string &dir) {
    std::string fifo = dir + "/fifo";
    if (mkfifo(fifo.c_str(), 0600) != 0) return "mkfifo";
    int r[2];
    if (pipe(r) != 0) return "pipe";
    fifoReader = fork();
    if (fifoReader == 0) {
        close(r[0]);
        if (write(r[1], "r", 1) != 1) _exit(1);
        int fd = open(fifo.c_str(), O_RDONLY);
        char buf[64] = "";
        ssize_t n = fd >= 0 ? read(fd, buf, sizeof buf - 1) : -1;
        if (n > 0 && write(r[1], buf, (size_t)n) < 0) _exit(1);
        _exit(0);
    }
    close(r[1]);
    fifoResult = r[0];
    char ready = 0;
    if (read(fifoResult, &ready, 1) != 1) return "the reader did not start";
    // Until the reader waits in its open (a bounded look).
    for (int i = 0; i < 200 && !ReaderWaitsInOpen(); ++i)
        usleep(10000);
    if (!ReaderWaitsInOpen()) {
        kill(fifoReader, SIGKILL);
        waitpid(fifoReader, nullptr, 0);
        return "skip: the reader's wait cannot be seen here";
    }
    SetVars(nullptr, fifo.c_str());
    return "";
}

std::string CheckFifoUntouched(const std::string &dir) {
    std::string fifo = dir + "/fifo";
    bool waits = ReaderWaitsInOpen();
    int w = waits ? open(fifo.c_str(), O_WRONLY | O_NONBLOCK) : -1;
    if (w < 0) {
        kill(fifoReader, SIGKILL);
        waitpid(fifoReader, nullptr, 0);
        return "the FIFO's reader has gone: the library opened it";
    }
    if (write(w, "mark", 4) != 4) return "write";
    close(w);
    char buf[64] = "";
    ssize_t n = read(fifoResult, buf, sizeof buf - 1);
    waitpid(fifoReader, nullptr, 0);
    if (n != 4 || memcmp(buf, "mark", 4) != 0) return std::string("the reader read: ") + buf;
    return "";
}

std::string CloseThreeToNine() {
    for (int fd = 3; fd <= 9; ++fd)
        close(fd);
    return "";
}

const TargetCase targetCases[] = {
    {"ReaderGoneOnStderr",
     [](const std::string &) {
         SetVars("1", nullptr);
         return PipeWithoutReader(2);
     },
     [](const std::string &) { return std::string(); }},
    {"ReaderGoneOnASocket",
     [](const std::string &) {
         int s[2];
         if (socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) return std::string("socketpair");
         close(s[1]);
         if (dup2(s[0], 4) != 4) return std::string("dup2");
         SetVars(nullptr, "4");
         return std::string();
     },
     [](const std::string &) { return std::string(); }},
    {"ReaderGoneOnBothForms",
     [](const std::string &) {
         SetVars("1", "3");
         std::string e = PipeWithoutReader(2);
         return e.empty() ? PipeWithoutReader(3) : e;
     },
     [](const std::string &) { return std::string(); }},
    {"BlockingFullPipe",
     [](const std::string &) {
         SetVars("1", nullptr);
         return FullPipe(2);
     },
     [](const std::string &) { return std::string(); }},
    {"ShortWriteOnAFullFileSystem",
     [](const std::string &dir) {
         std::string e = MountSmallFs(dir);
         if (!e.empty()) return "skip: " + e;
         e = FillSmallFs(dir);
         if (!e.empty()) return e;
         std::string path = dir + "/fs/t.json";
         SetVars(nullptr, path.c_str());
         return std::string();
     },
     CheckFullFs},
    {"ClosedDescriptorTarget",
     [](const std::string &dir) {
         CloseThreeToNine();
         std::string path = dir + "/t.json";
         SetVars("5", path.c_str());
         return std::string();
     },
     [](const std::string &dir) {
         // 5 was closed at the verb's start: off; the file has its own lines.
         std::string e = FileLines(dir + "/t.json", 3, "the JSON file");
         if (!e.empty()) return e;
         return fcntl(5, F_GETFD) < 0 ? std::string() : std::string("5 is open after the verb");
     }},
    {"DescriptorCollision",
     [](const std::string &dir) {
         // The JSON file must not land at 3, where the text target points.
         CloseThreeToNine();
         std::string path = dir + "/t.json";
         SetVars("3", path.c_str());
         return std::string();
     },
     [](const std::string &dir) { return FileLines(dir + "/t.json", 3, "the JSON file"); }},
    {"FifoPathTarget", StartFifoReader, CheckFifoUntouched},
    {"DevicePathTarget",
     [](const std::string &) {
         SetVars("/dev/full", "/dev/null");
         return std::string();
     },
     [](const std::string &) { return std::string(); }},
    {"AnotherUsersFile",
     [](const std::string &dir) {
         std::string path = dir + "/theirs.json";
         if (!zephtest::WriteFile(path, "", 0666)) return std::string("file");
         if (geteuid() != 0 || chown(path.c_str(), 65534, 65534) != 0)
             return std::string("skip: not root");
         SetVars(nullptr, path.c_str());
         return std::string();
     },
     [](const std::string &dir) {
         return zephtest::ReadFile(dir + "/theirs.json").empty()
                    ? std::string()
                    : std::string("appended to a file of another user");
     }},
};

class TraceTargets : public ::testing::TestWithParam<TargetCase> {
  protected:
    std::string dir;
    void SetUp() override { dir = zephtest::MakeTempDir("targets"); }
    void TearDown() override { zephtest::RemoveTree(dir); }
};

// The codes of the verb untraced, in a caller of its own.
Codes Untraced() {
    SetVars(nullptr, nullptr);
    return RunVerb();
}

TEST_P(TraceTargets, CallerLivesAndTheResultIsTheUntracedOne) {
    const TargetCase &c = GetParam();
    Codes want = Untraced();
    ASSERT_NE(want.primary, 0u) << "the verb must fail, so that it writes a failure line";
    int r[2];
    ASSERT_EQ(pipe2(r, O_CLOEXEC), 0);
    uint64_t started = MonotonicMs();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(r[0]);
        if (r[1] < 10) {
            int moved = fcntl(r[1], F_DUPFD_CLOEXEC, 30);
            close(r[1]);
            r[1] = moved;
        }
        signal(SIGPIPE, SIG_DFL); // the caller's own, which a write must not raise
        std::string report = c.arrange(dir);
        Codes got = {0, 0};
        if (report.empty()) {
            got = RunVerb();
            report = c.check(dir);
        }
        std::string msg =
            std::to_string(got.primary) + " " + std::to_string(got.secondary) + " " + report;
        if (write(r[1], msg.data(), msg.size()) < 0) _exit(2);
        _exit(0);
    }
    close(r[1]);
    std::string msg;
    char buf[512];
    for (;;) {
        struct pollfd p = {r[0], POLLIN, 0};
        // A bound against a hang only: a stalled target costs a verb one
        // short wait per target.
        if (poll(&p, 1, 30000) <= 0) {
            kill(child, SIGKILL);
            break;
        }
        ssize_t n = read(r[0], buf, sizeof buf);
        if (n <= 0) break;
        msg.append(buf, (size_t)n);
    }
    close(r[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status))
        << c.name << ": the caller died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(MonotonicMs() - started, 20000u) << c.name << ": the verb waited on its target";
    unsigned primary = 0, secondary = 0;
    int used = 0;
    ASSERT_EQ(sscanf(msg.c_str(), "%u %u %n", &primary, &secondary, &used), 2) << msg;
    std::string report = msg.substr((size_t)used);
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "") << c.name;
    EXPECT_EQ(primary, want.primary) << c.name;
    EXPECT_EQ(secondary, want.secondary) << c.name;
}

INSTANTIATE_TEST_SUITE_P(WritePaths, TraceTargets, ::testing::ValuesIn(targetCases),
                         [](const ::testing::TestParamInfo<TargetCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
