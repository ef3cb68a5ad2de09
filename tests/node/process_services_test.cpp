// The POSIX program services: arguments reach the program as they are, no
// shell is involved, and a detached program runs on in a session of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "node/program_start.h"
#include "node/services.h"
#include "tests/support/test_files.h"

namespace {

std::string TempDir() {
    return zephtest::MakeTempDir("proc");
}

std::string Slurp(const std::string &path) {
    return zephtest::ReadFile(path);
}

// The shell takes the word after the script as $0, so "sh" fills that place and the tricky text
// arrives as $1, which printf writes out without adding a newline.
TEST(ProcessServices, RunProgramPassesArgumentsVerbatimAndReturnsExitStatus) {
    std::string dir = TempDir();
    std::string out = dir + "/out";
    // Blanks, a semicolon, a command substitution and both kinds of quote: a second parse by a
    // shell would split the text or create the pwned file.
    std::string tricky = "a b;$(touch " + dir + "/pwned)'\"";
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    std::string script = "printf '%s' \"$1\" > '" + out + "'; exit 7";
    char name[] = "sh";
    char *argv[] = {sh, dashC, script.data(), name, tricky.data(), nullptr};
    EXPECT_EQ(PosixRunProgram("sh", argv, 20000), 7);
    EXPECT_EQ(Slurp(out), tricky);
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
}

// An exit status lies between 0 and 255, so -1 can't be mistaken for one that a program returned.
TEST(ProcessServices, RunProgramThatDoesNotExistFails) {
    char prog[] = "zeph-no-such-program";
    char *argv[] = {prog, nullptr};
    EXPECT_EQ(PosixRunProgram(prog, argv, 20000), -1);
    EXPECT_NE(PosixStartDetached(prog, argv), 0);
}

TEST(ProcessServices, StartDetachedRunsInItsOwnSessionWithoutWaiting) {
    // The script waits for a file that the test creates only after the call
    // has returned: a call that waited for the program would make it give up.
    std::string dir = TempDir();
    std::string go = dir + "/go", out = dir + "/sid";
    // The script gives up after 200 rounds of 0.05 s, about 10 s. It writes the session id to a
    // .tmp file and renames it, so the polling test sees either nothing or the finished file.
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
    // atoi skips the blanks ps may pad the id with. getsid(0) is the session of the test itself,
    // which a program merely forked off would share.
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
    // dup2 leaves close-on-exec clear on the copies, so a plain fork and exec would hand 200 and
    // 201 on to the program.
    int leaked[2] = {dup2(pipeFds[0], 200), dup2(pipeFds[1], 201)};
    close(pipeFds[0]);
    close(pipeFds[1]);
    ASSERT_EQ(leaked[0], 200);
    ASSERT_EQ(leaked[1], 201);
    // $$ stays the pid of the shell even while ls runs as its child, so the listing shows what the
    // started program was given.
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
    // Closed ahead of the assertion, which leaves the test at once when it fails and would keep
    // both numbers open for later tests.
    close(leaked[0]);
    close(leaked[1]);
    ASSERT_FALSE(fds.empty());
    std::vector<int> open;
    // One number a line: "0\n1\n2\n" gives 0, 1 and 2, and the loop ends at the closing NUL, or at
    // the break if the last line has no newline.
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

// The monotonic clock isn't moved by changes to the time of day, so differences are true
// durations. 2 s and 500000000 ns give 2500.
uint64_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Gone, or a zombie of somebody else's.
bool ProcessGone(pid_t pid) {
    std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may hold a ')' itself, so the last one is sought.
    // The state letter follows it after one blank, hence paren + 2.
    size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

// The inner sleep inherits the ignored SIGTERM, since ignored signals stay ignored across exec.
// Its pid goes through a file because it is a grandchild, which the test can't wait for.
TEST(ProcessServices, RunProgramPastItsBoundIsEndedWithItsGroup) {
    std::string dir = TempDir();
    // The program and its own child ignore SIGTERM: SIGKILL must follow.
    std::string script = "trap '' TERM; sleep 60 & echo $! > '" + dir + "/child'; wait";
    char sh[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {sh, dashC, script.data(), nullptr};
    uint64_t t0 = NowMs();
    EXPECT_EQ(PosixRunProgram("sh", argv, 300), -1);
    uint64_t took = NowMs() - t0;
    EXPECT_GE(took, 300u);
    // Far below the 60 s of the sleep, so the call can't simply have waited for the program to
    // finish.
    EXPECT_LT(took, 10000u);
    pid_t child = (pid_t)atoi(Slurp(dir + "/child").c_str());
    ASSERT_GT(child, 0);
    bool gone = false;
    // Polls for up to 2 s, as a killed process stays visible for a moment before it is gone or a
    // zombie.
    for (int i = 0; i < 200 && !(gone = ProcessGone(child)); ++i)
        usleep(10000);
    EXPECT_TRUE(gone);
    zephtest::RemoveTree(dir);
}

TEST(ProcessServices, StartOfAFileThatIsNotExecutableFails) {
    std::string dir = TempDir();
    // The script itself is valid; only the execute bits are missing, and without any of them exec
    // fails even for root.
    ASSERT_TRUE(zephtest::WriteFile(dir + "/QVSTART", "#!/bin/sh\nexit 0\n", 0644));
    std::string program = dir + "/QVSTART";
    char *argv[] = {program.data(), nullptr};
    EXPECT_NE(PosixStartDetached(program.c_str(), argv), 0);
    EXPECT_EQ(PosixRunProgram(program.c_str(), argv, 5000), -1);
    zephtest::RemoveTree(dir);
}

// Programs are found along PATH by its non-empty entries only: an empty
// entry does not stand for the current directory.
TEST(ProcessServices, ProgramsAreFoundAlongTheNonEmptyEntriesOfPath) {
    std::string dir = TempDir();
    ASSERT_TRUE(zephtest::WriteFile(dir + "/zeph-probe-prog", "#!/bin/sh\nexit 0\n", 0755));
    const char *oldPath = getenv("PATH");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    std::string savedPath = oldPath ? oldPath : "";
    char oldCwd[4096];
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    // The program lies in the current directory, so an empty entry taken for that directory would
    // find it and fail the ":" row. The "." row names it explicitly and does find it.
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
    // Leaves the directory before it is removed, so later tests don't run in one that no longer
    // exists.
    ASSERT_EQ(chdir(oldCwd), 0);
    zephtest::RemoveTree(dir);
}

// The directory lock: shared by every open of the directory, bounded,
// released by its holder or with its holder's end, and nothing is created.
TEST(DirectoryLock, SecondLockerWaitsUpToItsBound) {
    std::string dir = TempDir();
    uintptr_t held = 0, other = 0;
    ASSERT_EQ(PosixLockDirectory(dir.c_str(), 0, &held), 0);
    uint64_t t0 = NowMs();
    // Both locks are asked for by the same process, so this also shows that a second open is
    // refused even there.
    EXPECT_NE(PosixLockDirectory(dir.c_str(), 300, &other), 0);
    EXPECT_GE(NowMs() - t0, 300u);
    EXPECT_LT(NowMs() - t0, 5000u);
    // Checked while the lock is held, when a lock file would be visible.
    EXPECT_TRUE(zephtest::ListDir(dir).empty());
    PosixUnlockDirectory(held);
    // A bound of 0 doesn't wait, so success here means the unlock took effect at once.
    EXPECT_EQ(PosixLockDirectory(dir.c_str(), 0, &other), 0);
    PosixUnlockDirectory(other);
    zephtest::RemoveTree(dir);
}

TEST(DirectoryLock, WaiterGetsTheLockWhenAnotherProcessLetsGo) {
    std::string dir = TempDir();
    // The child sends its byte only after trying for the lock, so the parent starts waiting when
    // the lock is already held.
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
    // With the parent's write end closed, the read returns 0 instead of blocking if the child ends
    // without writing.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');
    uintptr_t lock = 0;
    uint64_t t0 = NowMs();
    EXPECT_EQ(PosixLockDirectory(dir.c_str(), 20000, &lock), 0);
    // The child holds on for 300 ms after its byte; asking for only 100 leaves 200 ms for a parent
    // that is scheduled late.
    EXPECT_GE(NowMs() - t0, 100u);
    PosixUnlockDirectory(lock);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    zephtest::RemoveTree(dir);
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
