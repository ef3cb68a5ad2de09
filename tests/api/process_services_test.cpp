// The POSIX program services: arguments reach the program as they are, no
// shell is involved, and a detached program runs on in a session of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "node/services.h"
#include "support/test_files.h"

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
    EXPECT_EQ(PosixRunProgram("sh", argv, 20000), 7);
    EXPECT_EQ(Slurp(out), tricky);
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
}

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
