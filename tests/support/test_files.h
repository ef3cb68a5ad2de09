// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: temporary directories, whole files and descriptor counts,
// shared by the tests that work on real files and programs.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zephtest {

// A new directory /tmp/zeph-<tag>-XXXXXX; empty on failure.
inline std::string MakeTempDir(const std::string &tag) {
    std::string tmpl = "/tmp/zeph-" + tag + "-XXXXXX";
    const char *d = mkdtemp(tmpl.data());
    return d ? d : "";
}

// Removes a directory tree the test made (no symbolic link is followed).
inline void RemoveTree(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (d) {
        while (struct dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string p = path + "/" + e->d_name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// Writes the whole file with exactly the given permissions.
inline bool WriteFile(const std::string &path, const std::string &content, mode_t mode = 0644) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    bool ok = done == content.size() && fchmod(fd, mode) == 0;
    return close(fd) == 0 && ok;
}

// The whole file; ok tells whether it could be read.
inline std::string ReadFile(const std::string &path, bool *ok = nullptr) {
    std::string s;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (ok) *ok = fd >= 0;
    if (fd < 0) return s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    if (n < 0 && ok) *ok = false;
    close(fd);
    return s;
}

// Names in dir, without "." and "..", sorted.
inline std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Open descriptors of this process.
inline int CountOpenFds() {
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1; // the directory's own descriptor
}

} // namespace zephtest
