// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * node_daemon.h - the stand-in node's process, forked by QVSTART.
 * Internal to the stand-in node.
 */
#ifndef ZEPH_STANDIN_NODE_DAEMON_H
#define ZEPH_STANDIN_NODE_DAEMON_H

/* Start-up handshake on the control socket: the node sends
   NODE_DAEMON_READY once it holds the node lock; QVSTART answers
   NODE_DAEMON_GO once it has recorded the node as starting. */
#define NODE_DAEMON_READY 'R'
#define NODE_DAEMON_GO 'G'

/* How long the node takes to start up, and waits for the handshake. */
#define NODE_DAEMON_STARTUP_MS 1000
#define NODE_DAEMON_HANDSHAKE_MS 10000

/* Runs the node in the forked child until SIGTERM (or until its record is
   gone); returns the exit status. Detaches from the session and closes
   every inherited descriptor but controlFd first. */
int RunNodeDaemon(const char *home, int controlFd);

#endif /* ZEPH_STANDIN_NODE_DAEMON_H */
