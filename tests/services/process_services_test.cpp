// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The POSIX program services: arguments reach the program as they are, no
// shell is involved, and a detached program runs on in a session of its own.
#include <ostream>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_ms.h"
#include "services/program_start.h"
#include "services/services.h"
#include "tests/support/test_files.h"

namespace {

std::string TempDir() {
    return zephtest::MakeTempDir("proc");
}

std::string Slurp(const std::string &path) {
    return zephtest::ReadFile(path);
}

TEST(ProcessServices, RunProgramPassesArgumentsVerbatimAndReturnsExitStatus) {
    std::string dir = TempDir();
    std::string out = dir + "/out";
    std::string tricky = "a b;$(touch " + dir + "/pwned)'\"";
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    std::string script = "printf '%s' \"$1\" > '" + out + "'; exit 7";
    char name[] = "sh";
    char *argv[] = {sh, dashC, script.data(), name, tricky.data(), nullptr};
    SVC_PROGRAM_END end = {-1, -1};
    EXPECT_EQ(PosixRunProgram("sh", argv, 20000, &end), 7);
    EXPECT_EQ(end.kind, SVC_END_EXITED);
    EXPECT_EQ(end.value, 7);
    EXPECT_EQ(Slurp(out), tricky);
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
}

TEST(ProcessServices, RunProgramThatDoesNotExistFails) {
    char prog[] = "zeph-no-such-program";
    char *argv[] = {prog, nullptr};
    SVC_PROGRAM_END end = {-1, -1};
    EXPECT_EQ(PosixRunProgram(prog, argv, 20000, &end), -1);
    EXPECT_EQ(end.kind, SVC_END_NOT_STARTED);
    EXPECT_EQ(end.value, ENOENT);
    EXPECT_NE(PosixStartDetached(prog, argv), 0);
}

TEST(ProcessServices, StartDetachedRunsInItsOwnSessionWithoutWaiting) {
    // The script waits for a file that the test creates only after the call
    // has returned: a call that waited for the program would make it give up.
    std::string dir = TempDir();
    std::string go = dir + "/go", out = dir + "/sid";
    std::string script = "i=0; while [ ! -e '" + go +
                         "' ] && [ $i -lt 200 ]; do sleep 0.05; "
                         "i=$((i+1)); done; [ -e '" +
                         go +
                         "' ] || exit 1; "
                         "ps -o sid= -p $$ > '" +
                         out + ".tmp'; mv '" + out + ".tmp' '" + out + "'";
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, script.data(), nullptr};
    ASSERT_EQ(PosixStartDetached("sh", argv), 0);
    FILE *f = fopen(go.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::string sid;
    for (int i = 0; i < 200 && sid.empty(); ++i) {
        PosixSleepMs(50);
        sid = Slurp(out);
    }
    ASSERT_FALSE(sid.empty());
    EXPECT_NE(atoi(sid.c_str()), (int)getsid(0));
}

} // namespace

namespace {

TEST(ProcessServices, StartDetachedProgramGetsNoneOfTheCallersDescriptors) {
    std::string dir = TempDir();
    std::string out = dir + "/fds";
    // Two descriptors of the caller's, not close-on-exec, at numbers that
    // neither the shell nor ls would use by themselves.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int leaked[2] = {dup2(pipeFds[0], 200), dup2(pipeFds[1], 201)};
    close(pipeFds[0]);
    close(pipeFds[1]);
    ASSERT_EQ(leaked[0], 200);
    ASSERT_EQ(leaked[1], 201);
    std::string script = "ls /proc/$$/fd > '" + out + ".tmp'; mv '" + out + ".tmp' '" + out + "'";
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, script.data(), nullptr};
    ASSERT_EQ(PosixStartDetached("sh", argv), 0);
    std::string fds;
    for (int i = 0; i < 200 && fds.empty(); ++i) {
        PosixSleepMs(50);
        fds = Slurp(out);
    }
    close(leaked[0]);
    close(leaked[1]);
    ASSERT_FALSE(fds.empty());
    std::vector<int> open;
    for (const char *p = fds.c_str(); *p;) {
        open.push_back(atoi(p));
        p = strchr(p, '\n');
        if (!p) break;
        ++p;
    }
    for (int fd : open)
        EXPECT_TRUE(fd != 200 && fd != 201) << "descriptor " << fd << " reached the program";
}

} // namespace

namespace {

// Gone, or a zombie of somebody else's.
bool ProcessGone(pid_t pid) {
    std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

// Past its bound a program's whole group is ended: SIGTERM, then SIGKILL
// to the group whatever became of the program itself. The helper ignores
// SIGTERM in every row; the program ignores it too, or dies of it.
struct BoundCase {
    const char *name;
    const char *script; // {child} is replaced by the file for the helper's pid
};
void PrintTo(const BoundCase &c, std::ostream *os) {
    *os << c.name;
}
const BoundCase boundCases[] = {
    {"ProgramIgnoresTerm", "trap '' TERM; sleep 60 & echo $! > '{child}'; wait"},
    {"ProgramDiesOfTerm", "(trap '' TERM; exec sleep 60) & echo $! > '{child}'; wait"},
};

class PastTheBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(PastTheBound, TheProgramsGroupIsEnded) {
    std::string dir = TempDir();
    std::string script = GetParam().script;
    script.replace(script.find("{child}"), 7, dir + "/child");
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, script.data(), nullptr};
    uint64_t t0 = MonotonicMs();
    SVC_PROGRAM_END end = {-1, -1};
    EXPECT_EQ(PosixRunProgram("sh", argv, 300, &end), -1);
    EXPECT_EQ(end.kind, SVC_END_PAST_BOUND);
    uint64_t took = MonotonicMs() - t0;
    EXPECT_GE(took, 300u);
    EXPECT_LT(took, 10000u);
    pid_t child = (pid_t)atoi(Slurp(dir + "/child").c_str());
    ASSERT_GT(child, 0);
    bool gone = false;
    for (int i = 0; i < 200 && !(gone = ProcessGone(child)); ++i)
        usleep(10000);
    EXPECT_TRUE(gone);
    if (!gone) kill(child, SIGKILL);
    zephtest::RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Helpers, PastTheBound, ::testing::ValuesIn(boundCases),
                         [](const ::testing::TestParamInfo<BoundCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(ProcessServices, StartOfAFileThatIsNotExecutableFails) {
    std::string dir = TempDir();
    ASSERT_TRUE(zephtest::WriteFile(dir + "/QVSTART", "#!/bin/sh\nexit 0\n", 0644));
    std::string program = dir + "/QVSTART";
    char *argv[] = {program.data(), nullptr};
    EXPECT_NE(PosixStartDetached(program.c_str(), argv), 0);
    EXPECT_EQ(PosixRunProgram(program.c_str(), argv, 5000, nullptr), -1);
    zephtest::RemoveTree(dir);
}

// Programs are found along PATH by its non-empty entries only: an empty
// entry does not stand for the current directory.
TEST(ProcessServices, ProgramsAreFoundAlongTheNonEmptyEntriesOfPath) {
    std::string dir = TempDir();
    ASSERT_TRUE(zephtest::WriteFile(dir + "/zeph-probe-prog", "#!/bin/sh\nexit 0\n", 0755));
    const char *oldPath = getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    char oldCwd[4096];
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {dir, true},  {"::" + dir + "::", true}, {"/nonexistent:" + dir, true},
        {":", false}, {"/nonexistent::", false}, {".", true},
    };
    for (const Case &c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        char found[4096];
        EXPECT_EQ(ResolveProgram("zeph-probe-prog", found, sizeof found) == 0, c.found) << c.path;
    }
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(chdir(oldCwd), 0);
    zephtest::RemoveTree(dir);
}

// The directory lock: shared by every open of the directory, bounded,
// released by its holder or with its holder's end, and nothing is created.
TEST(DirectoryLock, SecondLockerWaitsUpToItsBound) {
    std::string dir = TempDir();
    uintptr_t held = 0, other = 0;
    ASSERT_EQ(PosixLockDirectory(dir.c_str(), 0, &held), 0);
    uint64_t t0 = MonotonicMs();
    EXPECT_NE(PosixLockDirectory(dir.c_str(), 300, &other), 0);
    EXPECT_GE(MonotonicMs() - t0, 300u);
    EXPECT_LT(MonotonicMs() - t0, 5000u);
    EXPECT_TRUE(zephtest::ListDir(dir).empty());
    PosixUnlockDirectory(held);
    EXPECT_EQ(PosixLockDirectory(dir.c_str(), 0, &other), 0);
    PosixUnlockDirectory(other);
    zephtest::RemoveTree(dir);
}

TEST(DirectoryLock, WaiterGetsTheLockWhenAnotherProcessLetsGo) {
    std::string dir = TempDir();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        uintptr_t lock = 0;
        int rc = PosixLockDirectory(dir.c_str(), 0, &lock);
        char c = rc == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        usleep(300000);
        _exit(rc); // the lock goes with the process
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');
    uintptr_t lock = 0;
    uint64_t t0 = MonotonicMs();
    EXPECT_EQ(PosixLockDirectory(dir.c_str(), 20000, &lock), 0);
    EXPECT_GE(MonotonicMs() - t0, 100u);
    PosixUnlockDirectory(lock);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    zephtest::RemoveTree(dir);
}

// A directory replaced at its path (renamed away, another made there)
// while one process holds its lock and another waits: the waiter gets the
// lock of the directory at the path, and the holder learns at its release
// that the path no longer named its directory.
TEST(DirectoryLock, ReplacedDirectoryIsNotTheOneLocked) {
    std::string root = TempDir();
    std::string dir = root + "/cfg";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    uintptr_t held = 0;
    ASSERT_EQ(PosixLockDirectory(dir.c_str(), 0, &held), 0);
    int waiterRc = -1;
    uintptr_t waiterLock = 0;
    std::thread waiter([&] { waiterRc = PosixLockDirectory(dir.c_str(), 20000, &waiterLock); });
    usleep(200000); // the waiter is waiting on the directory it opened
    ASSERT_EQ(rename(dir.c_str(), (root + "/cfg.old").c_str()), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    EXPECT_NE(PosixUnlockDirectory(held), 0);
    waiter.join();
    ASSERT_EQ(waiterRc, 0);
    // The directory at the path is the one the waiter holds.
    int probe = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
    EXPECT_EQ(PosixUnlockDirectory(waiterLock), 0);
    zephtest::RemoveTree(root);
}

TEST(DirectoryLock, OnlyADirectoryCanBeLocked) {
    std::string dir = TempDir();
    ASSERT_TRUE(zephtest::WriteFile(dir + "/file", "x"));
    uintptr_t lock = 0;
    EXPECT_NE(PosixLockDirectory((dir + "/file").c_str(), 0, &lock), 0);
    EXPECT_NE(PosixLockDirectory((dir + "/missing").c_str(), 0, &lock), 0);
    EXPECT_NE(PosixLockDirectory(nullptr, 0, &lock), 0);
    zephtest::RemoveTree(dir);
}

} // namespace

namespace {

// A caller on a terminal with `stty tostop`: its programs run in a group
// of their own, in the background of that terminal, and must neither stop
// on their output (which reaches the caller's stderr) nor wait on the
// terminal for input (stdin is /dev/null).
struct TerminalCase {
    const char *name;
    const char *script;
    int exitStatus;
    const char *seen; // on the terminal
};
void PrintTo(const TerminalCase &c, std::ostream *os) {
    *os << c.name;
}
const TerminalCase terminalCases[] = {
    {"Stderr", "echo zeph-to-stderr >&2; exit 3", 3, "zeph-to-stderr"},
    {"Stdout", "echo zeph-to-stdout; exit 4", 4, "zeph-to-stdout"},
    {"Stdin", "if read line; then exit 1; fi; exit 5", 5, ""},
};

class OnATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(OnATerminal, ProgramRunsToItsEnd) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slaveName = ptsname(master);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A session of its own with the terminal as its controlling one.
        close(master);
        close(result[0]);
        setsid();
        int tty = open(slaveName.c_str(), O_RDWR);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(90);
        struct termios t;
        if (tcgetattr(tty, &t) != 0) _exit(91);
        t.c_lflag |= TOSTOP;
        if (tcsetattr(tty, TCSANOW, &t) != 0) _exit(92);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (tty > 2) close(tty);
        std::string script = GetParam().script;
        char sh[] = "sh";
        char dashC[] = "-c";
        char *argv[] = {sh, dashC, script.data(), nullptr};
        int rc = PosixRunProgram("sh", argv, 5000, nullptr);
        _exit(write(result[1], &rc, sizeof rc) == (ssize_t)sizeof rc ? 0 : 93);
    }
    close(result[1]);
    // What reaches the terminal, until the caller is done.
    std::string seen;
    int rc = -100;
    uint64_t deadline = MonotonicMs() + 20000;
    for (bool done = false; !done && MonotonicMs() < deadline;) {
        struct pollfd p[2] = {{master, POLLIN, 0}, {result[0], POLLIN, 0}};
        if (poll(p, 2, 100) <= 0) continue;
        char buf[256];
        if (p[0].revents & POLLIN) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) seen.append(buf, (size_t)n);
        }
        if (p[1].revents) {
            if (read(result[0], &rc, sizeof rc) != (ssize_t)sizeof rc) rc = -101;
            done = true;
        }
    }
    close(result[0]);
    int status = 0;
    if (rc == -100) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(rc, GetParam().exitStatus);
    EXPECT_NE(seen.find(GetParam().seen), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(Tostop, OnATerminal, ::testing::ValuesIn(terminalCases),
                         [](const ::testing::TestParamInfo<TerminalCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// What a program finds at 0, 1 and 2 for each state of the caller's
// stderr: the caller's own only when its exec would pass it on; never a
// descriptor of the library's that took the number 2 (all of them are
// close-on-exec), so the program neither writes into it nor finds its own
// stderr closed.
struct StdioCase {
    const char *name;
    enum { CALLERS_FILE, CLOSED, LIBRARY_FILE_AT_2 } err;
};

// The case by its name in test output, not as the bytes of the record.
void PrintTo(const StdioCase &c, std::ostream *os) {
    *os << c.name;
}

class ProgramStdio : public ::testing::TestWithParam<StdioCase> {};

TEST_P(ProgramStdio, ThreeOpenDescriptorsNeverTheLibrarys) {
    const StdioCase &c = GetParam();
    std::string dir = TempDir();
    std::string out = dir + "/links", errFile = dir + "/stderr", libFile = dir + "/library";
    // The links read from a subshell of its own, whose redirection leaves
    // the shell's descriptors as the program got them.
    std::string script = "l=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); printf '%s\\n' "
                         "\"$l\" > '" +
                         out + "'; echo zeph-warning >&2; echo zeph-data";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(2);
        int fd = -1;
        if (c.err == StdioCase::CALLERS_FILE)
            fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else if (c.err == StdioCase::LIBRARY_FILE_AT_2)
            fd = open(libFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (c.err != StdioCase::CLOSED && fd != 2) _exit(90);
        char sh[] = "sh", dashC[] = "-c";
        char *argv[] = {sh, dashC, script.data(), nullptr};
        _exit(PosixRunProgram("sh", argv, 20000, nullptr) == 0 ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string links = Slurp(out);
    std::string expect = c.err == StdioCase::CALLERS_FILE ? errFile : "/dev/null";
    EXPECT_EQ(links, "/dev/null\n" + expect + "\n" + expect + "\n") << c.name;
    if (c.err == StdioCase::CALLERS_FILE) {
        EXPECT_EQ(Slurp(errFile), "zeph-warning\nzeph-data\n");
    }
    if (c.err == StdioCase::LIBRARY_FILE_AT_2) {
        EXPECT_EQ(Slurp(libFile), "") << "the program wrote into the library's descriptor";
    }
    zephtest::RemoveTree(dir);
}

const StdioCase stdioCases[] = {
    {"CallersStderr", StdioCase::CALLERS_FILE},
    {"StderrClosed", StdioCase::CLOSED},
    {"LibraryDescriptorAt2", StdioCase::LIBRARY_FILE_AT_2},
};
INSTANTIATE_TEST_SUITE_P(CallerStderr, ProgramStdio, ::testing::ValuesIn(stdioCases),
                         [](const ::testing::TestParamInfo<StdioCase> &i) { return i.param.name; });

} // namespace

namespace {

// A program gets the caller's trace variables, but never one that names a
// descriptor above 2: it has none of the caller's there, and its own first
// file would take the trace.
TEST(ProgramEnvironment, TraceDescriptorsAboveStderrAreNotPassedOn) {
    struct Row {
        const char *text, *event;
        bool textKept, eventKept;
    } rows[] = {
        {"1", "3", true, false},
        {"/tmp/zeph-trace.log", "9", true, false},
        {"4", "/tmp/zeph-events.json", false, true},
        {"2", "true", true, true},
    };
    std::string dir = TempDir();
    std::string out = dir + "/env";
    std::string script = "env > '" + out + "'";
    char sh[] = "sh", dashC[] = "-c";
    char *argv[] = {sh, dashC, script.data(), nullptr};
    for (const Row &r : rows) {
        setenv("ZEPH_TRACE", r.text, 1);
        setenv("ZEPH_TRACE_EVENT", r.event, 1);
        ASSERT_EQ(PosixRunProgram("sh", argv, 20000, nullptr), 0);
        std::string env = "\n" + Slurp(out);
        EXPECT_EQ(env.find("\nZEPH_TRACE=" + std::string(r.text) + "\n") != std::string::npos,
                  r.textKept)
            << r.text;
        EXPECT_EQ(env.find("\nZEPH_TRACE_EVENT=" + std::string(r.event) + "\n") !=
                      std::string::npos,
                  r.eventKept)
            << r.event;
        EXPECT_NE(env.find("\nPATH="), std::string::npos); // the rest as it is
    }
    unsetenv("ZEPH_TRACE");
    unsetenv("ZEPH_TRACE_EVENT");
    zephtest::RemoveTree(dir);
}

} // namespace
