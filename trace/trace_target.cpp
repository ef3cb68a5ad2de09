// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// What a trace variable's value names, as git reads GIT_TRACE: off,
// standard error, a descriptor of 3 to 9, or an absolute path.
#include <string.h>

#include "trace/trace.h"

TRACE_TARGET_KIND ParseTraceTarget(const char *value, int *fd) {
    *fd = -1;
    if (!value || !*value) return TRACE_TARGET_OFF;
    if (strcmp(value, "0") == 0 || strcmp(value, "false") == 0) return TRACE_TARGET_OFF;
    if (strcmp(value, "1") == 0 || strcmp(value, "2") == 0 || strcmp(value, "true") == 0) {
        *fd = 2;
        return TRACE_TARGET_FD;
    }
    if (value[0] >= '3' && value[0] <= '9' && value[1] == '\0') {
        *fd = value[0] - '0';
        return TRACE_TARGET_FD;
    }
    if (value[0] == '/') return TRACE_TARGET_PATH;
    return TRACE_TARGET_OFF;
}
