// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_codes.h - the results of the stand-in node's kernel queries and the
 * exit codes of its programs QVSETUP.EXE, QVSTART and QVSTOP.
 */
#ifndef ZEPH_STANDIN_NODE_CODES_H
#define ZEPH_STANDIN_NODE_CODES_H

/* QvkQueryServices and QvkQueryStatus; 0 is success. None of them is 37
   or 40, which a caller of QvkQueryStatus takes as success. */
#define NODE_QVK_BAD_ARGUMENT 1u /* an unknown service, level or selector; a null pointer */
#define NODE_QVK_NO_NODE_HOME 2u /* no QV.INI along DPATH */
#define NODE_QVK_STATE_ERROR 3u  /* the node's state files cannot be read */

/* Workstation type reported in QVKKERNELQSERV. */
#define NODE_WKSTA_TYPE 1u

/* Exit codes shared by the programs. */
#define NODE_EXIT_OK 0
#define NODE_EXIT_USAGE 8    /* wrong arguments; a usage line on stderr */
#define NODE_EXIT_NO_HOME 12 /* no node home along DPATH */
#define NODE_EXIT_STATE 16   /* the node's state cannot be read or written */

/* QVSETUP.EXE /R FILE [/Q] */
#define SETUP_EXIT_WARNINGS 4    /* accepted, with warnings (e.g. no SNA_DEFAULTS) */
#define SETUP_EXIT_UNREADABLE 20 /* FILE cannot be opened or read */
#define SETUP_EXIT_MALFORMED                                                                       \
    24                             /* a line without line end, a NUL, a line too long,             \
                                      unbalanced sections */
#define SETUP_EXIT_BAD_LOCAL_CP 28 /* no LOCAL_CP section, or its NAME missing or invalid */
#define SETUP_EXIT_NO_KORVEL 32    /* no KORVEL section */
#define SETUP_EXIT_BAD_NAME 36     /* FILE's name is not a configuration name (NAME.RSP) */

/* QVSTART FILE */
#define START_EXIT_BAD_CONFIG 40 /* FILE missing, unreadable or not NAME.RSP */
#define START_EXIT_RUNNING 44    /* a node already runs in this home */
#define START_EXIT_LAUNCH 48     /* the node process could not be started */

/* QVSTOP ABNORMAL */
#define STOP_EXIT_FAILED 52 /* the node process did not end, even after SIGKILL */

#endif /* ZEPH_STANDIN_NODE_CODES_H */
