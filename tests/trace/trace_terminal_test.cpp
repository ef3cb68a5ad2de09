// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A trace to the caller's terminal set to stop background output (stty
// tostop): a caller in the background is never stopped by a trace line;
// its lines are dropped, and the first line that reaches the terminal
// later says how many, once.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "api/ZEPHAPI.h"

namespace {

// A verb the library refuses before the node: three trace lines.
void RunVerb() {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    const unsigned char name[8] = {0xF1, 0xC2, 0xC1, 0xC4, 0x40, 0x40, 0x40, 0x40}; // "1BAD"
    memcpy(b.lu_name, name, sizeof name);
    ZEPHAPI(&b);
}

// The caller: one verb in the background, then two in the foreground.
[[noreturn]] void Caller() {
    setpgid(0, 0); // a process group of its own: the background
    RunVerb();
    sigset_t ttou, saved;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &saved);
    tcsetpgrp(STDERR_FILENO, getpgrp()); // the foreground now
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    RunVerb();
    RunVerb();
    _exit(0);
}

// In the session of the terminal: "exited" or "stopped", after at most 10 s.
[[noreturn]] void Session() {
    struct termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) != 0) _exit(20);
    mode.c_lflag |= TOSTOP;
    mode.c_oflag &= ~OPOST;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) _exit(21);
    setenv("ZEPH_TRACE", "2", 1);
    unsetenv("ZEPH_TRACE_EVENT");
    pid_t caller = fork();
    if (caller == 0) Caller();
    setpgid(caller, caller);
    signal(SIGTTOU, SIG_IGN); // the session may say how it went once in the background
    for (int waited = 0; waited < 10000; waited += 10) {
        int status = 0;
        pid_t got = waitpid(caller, &status, WNOHANG | WUNTRACED);
        if (got == caller && WIFSTOPPED(status)) {
            kill(caller, SIGKILL);
            waitpid(caller, &status, 0);
            (void)!write(STDOUT_FILENO, "[stopped]\n", 10);
            _exit(1);
        }
        if (got == caller) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
        usleep(10000);
    }
    kill(caller, SIGKILL);
    _exit(3);
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(TraceTerminal, ABackgroundCallerIsNotStoppedAndTheDropIsSaidOnce) {
    int master = -1;
    pid_t session = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(session, 0) << strerror(errno);
    if (session == 0) Session();
    std::string out;
    char buf[4096];
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break; // EIO: the terminal's last holder is gone
        out.append(buf, (size_t)n);
    }
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(session, &status, 0), session);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(Count(out, "verb_start"), 2u) << out; // the background verb's lines dropped
    EXPECT_EQ(Count(out, "lines_dropped_earlier"), 1u) << out;
    EXPECT_NE(out.find("lines_dropped_earlier=3"), std::string::npos) << out;
}

} // namespace
