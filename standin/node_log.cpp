// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's log: one line per event, written with one write(2) to the
// log file of the node home (O_APPEND, so concurrent writers each add whole
// lines) or, under systemd, to standard error.
#include "standin/node_log.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "nodeview/node_queries.h"

bool NodeLogToJournal(void) {
    const char *stream = getenv("JOURNAL_STREAM");
    const char *invocation = getenv("INVOCATION_ID");
    return (stream && *stream) || (invocation && *invocation);
}

int GetNodeLogPath(const char *home, char *path, size_t size) {
    if (!home || !path || size == 0) return NODE_HOME_BAD_ARGUMENT;
    if (NodeLogToJournal()) {
        path[0] = '\0';
        return NODE_HOME_OK;
    }
    int n = snprintf(path, size, "%s/%s", home, NODE_LOG_FILE);
    if (n < 0 || (size_t)n >= size) {
        path[0] = '\0';
        return NODE_HOME_BAD_ARGUMENT;
    }
    return NODE_HOME_OK;
}

// "2026-12-31T17:20:05Z " into buf; its length, 0 when the clock fails.
static size_t FormatTime(char *buf, size_t size) {
    struct timespec now;
    struct tm tm;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !gmtime_r(&now.tv_sec, &tm)) return 0;
    return strftime(buf, size, "%Y-%m-%dT%H:%M:%SZ ", &tm);
}

static void WriteWhole(int fd, const char *text, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n <= 0) return;
        text += n;
        len -= (size_t)n;
    }
}

void NodeLog(const char *home, const char *format, ...) {
    char line[NODE_LOG_LINE_MAX + 1];
    const bool journal = NodeLogToJournal();
    size_t len = journal ? 0 : FormatTime(line, sizeof line);
    int n = snprintf(line + len, sizeof line - len, "qvnode[%ld]: ", (long)getpid());
    if (n > 0) len += (size_t)n < sizeof line - len ? (size_t)n : sizeof line - len - 1;
    va_list args;
    va_start(args, format);
    n = vsnprintf(line + len, sizeof line - len, format, args);
    va_end(args);
    if (n < 0) return;
    const size_t room = sizeof line - 1; // the line end takes the last byte
    if (len + (size_t)n >= room) {
        len = room - 4;
        memcpy(line + len, "...", 3);
        len += 3;
    } else {
        len += (size_t)n;
    }
    // Control characters of a name would forge lines: shown as '?'.
    for (size_t i = 0; i < len; ++i)
        if ((unsigned char)line[i] < 0x20 || line[i] == 0x7f) line[i] = '?';
    line[len++] = '\n';

    if (journal) {
        WriteWhole(2, line, len);
        return;
    }
    char path[NODE_PATH_LEN];
    if (!home || GetNodeLogPath(home, path, sizeof path) != NODE_HOME_OK) return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) return;
    WriteWhole(fd, line, len);
    close(fd);
}
