// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_log.h - the stand-in node's account of what it does: start, active,
 * stop, each definition and deletion, each refusal with its code. Internal
 * to the stand-in node.
 *
 * Each line is written whole with one write(2), so lines of the node's
 * programs and of the processes that call its library never interleave.
 * The lines go to NODE_LOG_FILE in the node home, each opening with its UTC
 * time, whichever process writes them; a process run under systemd
 * (JOURNAL_STREAM or INVOCATION_ID set) writes them to standard error too,
 * which the journal keeps with its own times. Logging never fails the
 * operation it reports.
 */
#ifndef ZEPH_STANDIN_NODE_LOG_H
#define ZEPH_STANDIN_NODE_LOG_H

#include <stddef.h>

/* The log file's name in the node home. */
#define NODE_LOG_FILE "node.log"

/* The longest line written; a longer text is cut and ends with "...". */
#define NODE_LOG_LINE_MAX 1024

/* True when this process runs under systemd, whose journal keeps stderr. */
bool NodeLogToJournal(void);

/* The log file of home. NODE_HOME_BAD_ARGUMENT when the path does not fit. */
int GetNodeLogPath(const char *home, char *path, size_t size);

/* Formats one line (printf-style, no line end) and appends it. */
void NodeLog(const char *home, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif /* ZEPH_STANDIN_NODE_LOG_H */
