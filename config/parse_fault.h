// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * parse_fault.h - why a parse failed, in the verb's trace: the one failure
 * event of the step, naming the file and, for a fault of a line, its
 * number. Nothing of the file's text is traced.
 */
#ifndef ZEPH_PARSE_FAULT_H
#define ZEPH_PARSE_FAULT_H

#include "config/parse_state.h"

typedef enum rsp_fault {
    RSP_FAULT_NO_DIRECTORY,     /* no configuration directory given */
    RSP_FAULT_INPUT_PATH,       /* the input's path does not fit */
    RSP_FAULT_OPEN_INPUT,       /* errno */
    RSP_FAULT_OUTPUT_PATH,      /* ZEPH.RSP's path does not fit */
    RSP_FAULT_CREATE_TEMP,      /* errno */
    RSP_FAULT_READ,             /* errno; the line being read */
    RSP_FAULT_LINE_TOO_LONG,    /* the line */
    RSP_FAULT_NO_LINE_END,      /* the last line */
    RSP_FAULT_NUL,              /* the line */
    RSP_FAULT_CLOSE_UNOPENED,   /* a ')' with no section open */
    RSP_FAULT_LEFT_OPEN,        /* the file ends inside a section */
    RSP_FAULT_VALUE_OPENS,      /* a value the rewrite replaces opens a section */
    RSP_FAULT_VALUE_UNREADABLE, /* the line */
    RSP_FAULT_VALUE_UNWRITABLE, /* a field of the request cannot be written */
    RSP_FAULT_WRITE,            /* errno */
    RSP_FAULT_FLUSH,            /* errno */
    RSP_FAULT_CLOSE,            /* errno */
    RSP_FAULT_REPLACE,          /* errno */
} RSP_FAULT;

/* Writes the parse's failure event (when tracing, and when the verb has
   written none yet). err is the errno of a failed file operation, else 0. */
void TraceParseFault(const RSP_PARSE_STATE *st, RSP_FAULT fault, int err);

#endif /* ZEPH_PARSE_FAULT_H */
