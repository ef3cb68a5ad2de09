// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ZEPH.RSP is never torn. Child processes rewrite it in a loop, each time
// from one of three requests whose files differ in content and length,
// with the real file services (temporary file, flush to disk, rename);
// they are killed with SIGKILL at random moments. After every kill the
// file is exactly one of the three complete versions.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "tests/hardening/hardening_support.h"
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

// A default configuration long enough that writing it takes a while.
std::string BaseConfig() {
    std::string s =
        "* base configuration\r\nLOCAL_CP=(\r\n  NAME=NETA.OLD\r\n  CP_ALIAS=OLD\r\n)\r\n";
    for (int i = 0; i < 300; ++i)
        s += "DLC_" + std::to_string(i) + "=(\r\n  ADAPTER=" + std::to_string(i) +
             " ; some text to make the line longer than a few bytes\r\n)\r\n";
    return s;
}

START_ZEPH Version(int k) {
    static const char *const aliases[] = {"ALPHA", "B", "GAMMA123"};
    static const size_t suffixLens[] = {9, 200, 57};
    std::string suffix(suffixLens[k], (char)('a' + k));
    suffix += ".invalid";
    START_ZEPH b = StartBlock("NETA.CP" + std::to_string(k), aliases[k], suffix.substr(0, 220));
    b.conwait_secs = (uint16_t)(100 + k);
    return b;
}

// Rewrites ZEPH.RSP in dir for ever (bounded), version after version;
// says so on the pipe after the first rewrite. Never returns.
[[noreturn]] void RewriteLoop(const std::string &dir, int first, int signalFd) {
    for (int i = 0; i < 200000; ++i) {
        START_ZEPH b = Version((first + i) % 3);
        ParseConfig(&b, dir.c_str(), "BASE", RSP_REWRITE, nullptr);
        if (i == 0) {
            char c = b.primary_rc == 0 ? 'y' : 'n';
            if (write(signalFd, &c, 1) != 1) _exit(3);
        }
    }
    _exit(0);
}

// Waits up to 10 s for the child's first-rewrite byte.
bool AwaitFirstRewrite(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return false;
    char c = 0;
    return read(fd, &c, 1) == 1 && c == 'y';
}

TEST(KillDuringRewrite, ZephRspIsAlwaysOneCompleteVersion) {
    ScopedServices svc; // the real file services
    svc.Install();
    std::string dir = MakeTempDir("kill");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(WriteFile(dir + "/BASE.RSP", BaseConfig()));

    // The three complete versions, as a rewrite leaves them.
    std::vector<std::string> versions;
    for (int k = 0; k < 3; ++k) {
        START_ZEPH b = Version(k);
        ParseConfig(&b, dir.c_str(), "BASE", RSP_REWRITE, nullptr);
        ASSERT_EQ(b.primary_rc, 0);
        versions.push_back(ReadFile(dir + "/ZEPH.RSP"));
    }
    ASSERT_NE(versions[0], versions[1]);
    ASSERT_NE(versions[1], versions[2]);

    unsigned seed = (unsigned)time(nullptr);
    std::set<int> seen;
    int interrupted = 0; // rounds in which a kill fell inside a rewrite
    const int rounds = 40, writers = 2;
    for (int round = 0; round < rounds; ++round) {
        pid_t kids[writers];
        int pipes[writers][2];
        for (int w = 0; w < writers; ++w) {
            ASSERT_EQ(pipe(pipes[w]), 0);
            kids[w] = fork();
            ASSERT_GE(kids[w], 0);
            if (kids[w] == 0) {
                close(pipes[w][0]);
                RewriteLoop(dir, round + w, pipes[w][1]);
            }
            close(pipes[w][1]);
        }
        bool started = true;
        for (int w = 0; w < writers; ++w)
            started = AwaitFirstRewrite(pipes[w][0]) && started;
        // A random moment within the next few rewrites.
        usleep((useconds_t)(rand_r(&seed) % 8000));
        for (int w = 0; w < writers; ++w) {
            kill(kids[w], SIGKILL);
            int status = 0;
            waitpid(kids[w], &status, 0);
            close(pipes[w][0]);
        }
        ASSERT_TRUE(started) << "a writer did not complete its first rewrite";

        std::string now = ReadFile(dir + "/ZEPH.RSP");
        int which = -1;
        for (int k = 0; k < 3; ++k)
            if (now == versions[k]) which = k;
        ASSERT_GE(which, 0) << "round " << round << " (seed " << seed << "): ZEPH.RSP is torn, "
                            << now.size() << " bytes";
        seen.insert(which);

        // A writer killed inside a rewrite leaves its temporary file.
        bool leftTemp = false;
        for (const std::string &name : ListDir(dir))
            if (name != "BASE.RSP" && name != "ZEPH.RSP") {
                leftTemp = true;
                unlink((dir + "/" + name).c_str());
            }
        interrupted += leftTemp;
    }
    EXPECT_GE(seen.size(), 2u) << "the kills never fell between two different versions";
    EXPECT_GT(interrupted, 0) << "no kill fell inside a rewrite";
    printf("kills: %d rounds, %d inside a rewrite, %zu versions seen\n", rounds, interrupted,
           seen.size());
    RemoveTree(dir);
}

} // namespace
