// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Finding the node's programs.
#include "tools/zephctl/admin/node_programs.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "api/tool_door.h"
#include "base/path_list.h"
#include "tools/zephctl/start/program_lookup.h"

namespace zephctl {

namespace {

const char *const nodePrograms[] = {"QVSETUP.EXE", "QVSTART", "QVSTOP"};

bool HoldsNodePrograms(const std::string &dir) {
    for (const char *p : nodePrograms)
        if (access((dir + "/" + p).c_str(), X_OK) != 0) return false;
    return true;
}

std::string OwnDirectory() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, (size_t)n);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string FindAlongPath() {
    const char *path = getenv("PATH");
    if (!path) return "";
    const char *entry;
    size_t entryLen;
    for (const char *cursor = path; NextPathEntry(&cursor, &entry, &entryLen);) {
        std::string dir(entry, entryLen);
        // Only absolute directories: the one printed must work from anywhere.
        if (dir[0] == '/' && HoldsNodePrograms(dir)) return dir;
    }
    return "";
}

// The installed programs' directory, relative to zephctl's own; empty when
// it does not hold them.
std::string InstalledProgramDir(const std::string &own) {
    if (own.empty()) return "";
    std::string dir = own + "/" ZEPH_NODE_PROGRAM_RELDIR;
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) return "";
    return HoldsNodePrograms(real) ? real : "";
}

} // namespace

std::string FindNodeProgramDir() {
    std::string own = OwnDirectory();
    if (!own.empty() && HoldsNodePrograms(own)) return own;
    std::string found = FindAlongPath();
    return found.empty() ? InstalledProgramDir(own) : found;
}

// At the end of PATH, so that every program PATH holds, in whatever
// directories, is still the one run; only when PATH lacks one of them.
void PutInstalledNodeProgramsOnPath() {
    bool missing = false;
    for (const char *p : nodePrograms)
        if (FindProgram(p).path.empty()) missing = true;
    if (!missing) return;
    std::string dir = InstalledProgramDir(OwnDirectory());
    if (dir.empty()) return;
    const char *path = getenv("PATH");
    std::string value = path && *path ? std::string(path) + ":" + dir : dir;
    setenv("PATH", value.c_str(), 1);
}

} // namespace zephctl
