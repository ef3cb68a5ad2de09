// Program lookup along PATH.
#include "tools/zephctl/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zephctl {

ProgramLookup FindProgram(const std::string &name) {
    ProgramLookup r;
    const char *env = getenv("PATH");
    std::string list = env ? env : "";
    std::string firstDenied;
    size_t start = 0;
    while (!list.empty() && start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string dir =
            list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) {
                r.path = candidate;
                return r;
            }
            if (firstDenied.empty()) firstDenied = candidate + ": " + strerror(errno);
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    r.problem = !firstDenied.empty()
                    ? "not executable: " + firstDenied
                    : name + " was not found along PATH=" + (env ? list : "(not set)");
    return r;
}

} // namespace zephctl
