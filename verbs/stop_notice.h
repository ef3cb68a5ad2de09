// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * stop_notice.h - how a START_ZEPH learns that a STOP_ZEPH of the same node
 * came while it waited for the node to come up.
 *
 * STOP_ZEPH, once the stop command has run, replaces the file ZEPH.STOP in
 * the node's home (the directory of DPATH that holds QV.INI, as the node's
 * own programs find it) by a line of its own (pid and time). A start reads
 * the file before it starts the node and again before each status query:
 * another line means the node was stopped meanwhile. Every step is quiet
 * (no trace event: a STOP_ZEPH has no failure of its own) and may fail: no
 * home, a home that cannot be written, and the start just polls as before.
 */
#ifndef ZEPH_STOP_NOTICE_H
#define ZEPH_STOP_NOTICE_H

#include <stddef.h>

#define STOP_NOTICE_FILE "ZEPH.STOP"
#define STOP_NOTICE_MAX 128

/* Replaces the notice by this stop's line. */
void PostStopNotice(void);

/* The notice as it stands into text (at most STOP_NOTICE_MAX - 1 bytes
   and a NUL); "" when there is none or it cannot be read. */
void ReadStopNotice(char text[STOP_NOTICE_MAX]);

#endif /* ZEPH_STOP_NOTICE_H */
