// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's log as a verb meets it: whatever stands at node.log (a FIFO
// with or without a reader, a link, a directory), a definition neither
// waits nor fails, and nothing is written through a link; and a line
// carries no control character of a name, raw 8-bit C1 included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "node/APPCDEF.h"
#include "node/QVNCODES.h"
#include "standin/node_log.h"
#include "tests/standin/standin_support.h"

namespace {

// The define's primary code in a child, or -1 when it did not end in 10 s.
int DefineBounded(const char *name) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        DEFINE_LOCAL_LU_ZEPH b = MakeLocalLu(name, name);
        APPC(&b);
        _exit(b.primary_rc == QVN_PRC_OK ? 0 : 1);
    }
    int status = 0;
    for (int waited = 0; waited < 10000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(NodeLog, WhateverStandsAtTheLogADefinitionNeitherWaitsNorFails) {
    const struct {
        const char *what;
        int (*plant)(const std::string &log, const std::string &other);
    } cases[] = {
        {"a FIFO without a reader",
         [](const std::string &log, const std::string &) { return mkfifo(log.c_str(), 0644); }},
        {"a FIFO whose reader never reads",
         [](const std::string &log, const std::string &) {
             if (mkfifo(log.c_str(), 0644) != 0) return -1;
             return open(log.c_str(), O_RDONLY | O_NONBLOCK) >= 0 ? 0 : -1; // held open
         }},
        {"a link to another file",
         [](const std::string &log, const std::string &other) {
             return symlink(other.c_str(), log.c_str());
         }},
        {"a directory",
         [](const std::string &log, const std::string &) { return mkdir(log.c_str(), 0755); }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempNodeHome home;
        const std::string log = home.dir + "/" NODE_LOG_FILE, other = home.dir + "/other";
        std::ofstream(other) << "untouched\n";
        ASSERT_EQ(c.plant(log, other), 0) << strerror(errno);
        std::string name = "LOGLU" + std::to_string(n++);
        EXPECT_EQ(DefineBounded(name.c_str()), 0);
        EXPECT_EQ(ReadFile(other), "untouched\n");
    }
}

TEST(NodeLog, ALineCarriesNoControlOfAName) {
    TempNodeHome home;
    // C0, DEL, a raw 8-bit CSI, a UTF-8 C1; and characters whose bytes
    // include 0x9B, which stay.
    NodeLog(home.dir.c_str(), "host %s",
            "a\x1b[2Jb\x7f\x9b"
            "c\xc2\x9b"
            "d \xc4\x9b \xe2\x9c\x9b");
    std::string text = ReadFile(home.dir + "/" NODE_LOG_FILE);
    EXPECT_NE(text.find("host a?[2Jb??c??d \xc4\x9b \xe2\x9c\x9b\n"), std::string::npos) << text;
}

} // namespace
