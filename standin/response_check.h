// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * response_check.h - QVSETUP.EXE's check of a response file. Internal to
 * the stand-in node.
 *
 * The file must be well formed as the node reads it: every line ends in a
 * line end (LF or CR LF), holds at most 383 characters and no NUL byte;
 * sections balance (a keyword line whose value begins with '(' opens one,
 * a line whose keyword begins with ')' closes one); a top-level LOCAL_CP
 * section has a NAME that is a fully qualified name NETID.NAME without
 * wildcards; a top-level KORVEL section exists. A missing SNA_DEFAULTS
 * section is only a warning.
 */
#ifndef ZEPH_STANDIN_RESPONSE_CHECK_H
#define ZEPH_STANDIN_RESPONSE_CHECK_H

#include <stdint.h>
#include <stdio.h>

typedef struct response_check {
    int result;        /* NODE_EXIT_OK, SETUP_EXIT_WARNINGS or a SETUP_EXIT_ failure */
    uint32_t line;     /* line of the fault, 0 when it concerns the whole file */
    char message[200]; /* one line, no line end; empty when all is well */
} RESPONSE_CHECK;

void CheckResponseFile(FILE *file, RESPONSE_CHECK *check);

#endif /* ZEPH_STANDIN_RESPONSE_CHECK_H */
