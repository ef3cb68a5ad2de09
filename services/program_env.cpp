// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The environment a program gets: the caller's, less a trace variable
// that names a descriptor of 3 to 9. A program gets no descriptor beyond
// 2 from us, so such a value names nothing of the caller's in it, and the
// first file the program opens there (the node's control socket, a state
// file) would take the trace of a program that calls the library itself.
// Standard error and paths are the caller's own and go through.
#include <stdlib.h>
#include <string.h>

#include "services/program_start.h"
#include "trace/trace.h"

extern char **environ;

// True for NAME=VALUE of a trace variable whose value is a descriptor
// above standard error.
static bool NamesATraceDescriptor(const char *entry) {
    static const char *const names[] = {ZEPH_TRACE_TEXT_VAR, ZEPH_TRACE_EVENT_VAR};
    for (const char *name : names) {
        size_t n = strlen(name);
        if (strncmp(entry, name, n) != 0 || entry[n] != '=') continue;
        int fd = -1;
        return ParseTraceTarget(entry + n + 1, &fd) == TRACE_TARGET_FD && fd > 2;
    }
    return false;
}

char **MakeProgramEnvironment(void) {
    size_t count = 0;
    while (environ && environ[count])
        ++count;
    char **envp = (char **)calloc(count + 1, sizeof *envp);
    if (envp == nullptr) return nullptr;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
        if (!NamesATraceDescriptor(environ[i])) envp[kept++] = environ[i];
    envp[kept] = nullptr;
    return envp;
}
