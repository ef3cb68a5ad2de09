// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Program lookup along PATH.
#include "tools/zephctl/start/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "api/tool_door.h"
#include "base/path_list.h"

namespace zephctl {

ProgramLookup FindProgram(const std::string &name) {
    ProgramLookup r;
    // The file the library's program start would run; when there is none,
    // the walk below names why.
    char found[ZEPH_PATH_MAX];
    if (FindProgramToRun(name.c_str(), found, sizeof found) == 0) {
        r.path = found;
        return r;
    }
    const char *env = getenv("PATH");
    const char *cursor = env ? env : "", *dir = nullptr;
    size_t len = 0;
    while (NextPathEntry(&cursor, &dir, &len)) {
        std::string candidate(dir, len);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        struct stat st;
        if (stat(candidate.c_str(), &st) != 0) continue;
        std::string why;
        if (!S_ISREG(st.st_mode))
            why = "not a regular file";
        else if (access(candidate.c_str(), X_OK) == 0) {
            r.path = candidate;
            return r;
        } else
            why = strerror(errno);
        if (r.refused.empty()) r.refused = candidate + ": " + why;
    }
    r.problem = !r.refused.empty()
                    ? "not executable: " + r.refused
                    : name + " was not found along PATH=" + (env ? env : "(not set)");
    return r;
}

} // namespace zephctl
