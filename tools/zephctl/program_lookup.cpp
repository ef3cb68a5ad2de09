// Program lookup along PATH.
#include "tools/zephctl/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/path_list.h"

namespace zephctl {

// Tries each PATH entry in order and returns at the first regular file that passes the execute
// check; otherwise path stays empty and problem says why.
ProgramLookup FindProgram(const std::string &name) {
    ProgramLookup r;
    const char *env = getenv("PATH");
    std::string list = env ? env : "";
    std::string firstDenied;
    const char *entry;
    size_t entryLen;
    for (const char *cursor = list.c_str(); NextPathEntry(&cursor, &entry, &entryLen);) {
        std::string candidate = std::string(entry, entryLen) + "/" + name;
        struct stat st;
        // A directory can pass X_OK too, where it means search permission, hence the regular-file
        // test.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) {
                r.path = candidate;
                return r;
            }
            // The search goes on, so a later executable still wins; only the first denial is kept.
            if (firstDenied.empty()) firstDenied = candidate + ": " + strerror(errno);
        }
    }
    // Testing env, not list, tells an unset PATH from an empty one.
    r.problem = !firstDenied.empty()
                    ? "not executable: " + firstDenied
                    : name + " was not found along PATH=" + (env ? list : "(not set)");
    return r;
}

} // namespace zephctl
