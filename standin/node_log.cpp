// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's log: one line per event, written with one write(2) to the
// log file of the node home (O_APPEND, so concurrent writers each add whole
// lines) and, under systemd, to standard error too.
#include "standin/node_log.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/regular_file.h"
#include "base/utf8_sequence.h"
#include "node/node_queries.h"

bool NodeLogToJournal(void) {
    const char *stream = getenv("JOURNAL_STREAM");
    const char *invocation = getenv("INVOCATION_ID");
    return (stream && *stream) || (invocation && *invocation);
}

int GetNodeLogPath(const char *home, char *path, size_t size) {
    if (!home || !path || size == 0) return NODE_HOME_BAD_ARGUMENT;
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

// The journal's stream is a socket: a stream that does not take the line
// at once loses it, and a reader gone raises no SIGPIPE.
static void WriteToJournal(const char *text, size_t len) {
    struct stat st;
    if (fstat(2, &st) != 0) return;
    if (!S_ISSOCK(st.st_mode)) {
        WriteWhole(2, text, len);
        return;
    }
    (void)send(2, text, len, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Formats the line's text into line (no time, no line end); its length.
static size_t FormatText(char *line, size_t size, const char *format, va_list args) {
    int n = snprintf(line, size, "qvnode[%ld]: ", (long)getpid());
    size_t len = n > 0 ? ((size_t)n < size ? (size_t)n : size - 1) : 0;
    n = vsnprintf(line + len, size - len, format, args);
    if (n < 0) return 0;
    if (len + (size_t)n >= size) {
        len = size - 4;
        memcpy(line + len, "...", 3);
        len += 3;
    } else {
        len += (size_t)n;
    }
    // Control characters of a name would forge lines or command a
    // terminal: C0, DEL and C1 (a raw byte 0x80 to 0x9F outside a UTF-8
    // character, or U+0080 to U+009F) shown as '?'.
    unsigned char *text = (unsigned char *)line;
    for (size_t i = 0; i < len;) {
        unsigned char c = text[i];
        size_t seq = c < 0x80 ? 1 : Utf8SequenceLength(text + i, len - i);
        if (c < 0x20 || c == 0x7f || (seq == 0 && c <= 0x9f) ||
            (c == 0xc2 && seq == 2 && text[i + 1] <= 0x9f)) {
            size_t n = seq ? seq : 1;
            memset(text + i, '?', n);
            i += n;
        } else {
            i += seq ? seq : 1;
        }
    }
    return len;
}

void NodeLog(const char *home, const char *format, ...) {
    // The time, the text, the line end: the time is the file's alone.
    char line[NODE_LOG_LINE_MAX + 1];
    const size_t timeLen = FormatTime(line, sizeof line);
    va_list args;
    va_start(args, format);
    size_t len = FormatText(line + timeLen, sizeof line - timeLen - 1, format, args);
    va_end(args);
    if (len == 0) return;
    len += timeLen;
    line[len++] = '\n';

    // Under systemd the journal gets the line with its own time; the file
    // gets it too, so that the log read from any shell is the whole log,
    // whoever ran the verb.
    if (NodeLogToJournal()) WriteToJournal(line + timeLen, len - timeLen);
    char path[NODE_PATH_LEN];
    if (!home || GetNodeLogPath(home, path, sizeof path) != NODE_HOME_OK) return;
    // As the state files are opened: no link, no wait (a FIFO or a device
    // at the name is not written), a regular file checked on the
    // descriptor. A log that cannot be written loses the line, nothing else.
    int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644, REGULAR_FILE_NO_LINK);
    if (fd < 0) return;
    WriteWhole(fd, line, len);
    close(fd);
}
