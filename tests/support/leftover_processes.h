// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: the processes a test left behind, ended. A node started in
// a test's home (QVSTART with a file of that home on its command line)
// must not outlive the test, however the test ended.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_files.h"

// Kills every process of this user but this one whose command line names
// text; the number killed.
inline int KillProcessesNaming(const std::string &text) {
    int killed = 0;
    DIR *d = opendir("/proc");
    if (!d) return 0;
    while (struct dirent *e = readdir(d)) {
        char *end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end || pid == getpid()) continue;
        // A process may end between readdir and the read: "" then.
        std::string cmd = zephtest::ReadFile(std::string("/proc/") + e->d_name + "/cmdline");
        if (cmd.find(text) != std::string::npos && kill((pid_t)pid, SIGKILL) == 0) ++killed;
    }
    closedir(d);
    return killed;
}
