// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: the processes a test left behind, ended. A node started in
// a test's home (QVSTART with a file of that home on its command line)
// must not outlive the test, however the test ended.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

// The command line of pid, or "" when it has none or has already gone (a
// process may end between readdir and read: not an error here).
inline std::string CommandLineOf(const char *pid) {
    std::string cmd;
    int fd = open((std::string("/proc/") + pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cmd;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        cmd.append(buf, (size_t)n);
    close(fd);
    return cmd;
}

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
        std::string cmd = CommandLineOf(e->d_name);
        if (cmd.find(text) != std::string::npos && kill((pid_t)pid, SIGKILL) == 0) ++killed;
    }
    closedir(d);
    return killed;
}
