// Finding the node's programs.
#include "tools/zephctl/node_programs.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "base/path_list.h"

namespace zephctl {

namespace {

// One absent or non-executable program rules the directory out, so a result never mixes programs
// from two places.
bool HoldsNodePrograms(const std::string &dir) {
    for (const char *p : {"QVSETUP.EXE", "QVSTART", "QVSTOP"})
        if (access((dir + "/" + p).c_str(), X_OK) != 0) return false;
    return true;
}

std::string OwnDirectory() {
    char self[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the length returned.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, (size_t)n);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

} // namespace

std::string FindNodeProgramDir() {
    std::string own = OwnDirectory();
    if (!own.empty() && HoldsNodePrograms(own)) return own;
    const char *path = getenv("PATH");
    if (!path) return "";
    const char *entry;
    size_t entryLen;
    for (const char *cursor = path; NextPathEntry(&cursor, &entry, &entryLen);) {
        // An empty entry fails the test below as well, since dir[0] of an empty string is the null
        // character. The first match in PATH order wins.
        std::string dir(entry, entryLen);
        // Only absolute directories: the one printed must work from anywhere.
        if (dir[0] == '/' && HoldsNodePrograms(dir)) return dir;
    }
    return "";
}

} // namespace zephctl
