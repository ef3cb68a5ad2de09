// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Small helpers for the tests that run real programs: temporary
// directories, files, and scripts that stand in for the node's tools.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "tests/support/test_files.h"

namespace launchtest {

using zephtest::CountOpenFds;
using zephtest::MakeTempDir;
using zephtest::RemoveTree;
using zephtest::WriteFile;

inline std::string Slurp(const std::string &path) {
    return zephtest::ReadFile(path);
}

inline bool Exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

// Puts dir first on PATH (or makes it the whole PATH) for the life of
// the object.
struct PathFirst {
    std::string saved;
    bool had;
    explicit PathFirst(const std::string &dir, bool only = false) {
        const char *old = getenv("PATH");
        had = old != nullptr;
        saved = old ? old : "";
        std::string path = dir + (had && !only ? ":" + saved : std::string());
        setenv("PATH", path.c_str(), 1);
    }
    ~PathFirst() {
        if (had)
            setenv("PATH", saved.c_str(), 1);
        else
            unsetenv("PATH");
    }
    PathFirst(const PathFirst &) = delete;
    PathFirst &operator=(const PathFirst &) = delete;
};

} // namespace launchtest
