// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// QVSTART FILE: starts the stand-in node with the configuration FILE
// (NAME.RSP). It forks the node process, which runs on after QVSTART has
// ended, records it as starting and exits 0 once it is launched. Refuses
// while a node runs in the home (node_codes.h).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "standin/node_codes.h"
#include "standin/node_daemon.h"
#include "standin/node_log.h"
#include "standin/node_state.h"

// The node's READY, or false after NODE_DAEMON_HANDSHAKE_MS.
static bool AwaitReady(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, NODE_DAEMON_HANDSHAKE_MS);
    } while (n < 0 && errno == EINTR);
    char c = 0;
    // End of file also makes the descriptor ready: when the child dies before it reports, poll
    // returns early, read gives 0 and the result is false without the full wait.
    return n == 1 && read(fd, &c, 1) == 1 && c == NODE_DAEMON_READY;
}

static void Abandon(pid_t child) {
    // The kill is followed by a wait, so on return the child has been reaped and leaves no zombie.
    // An interrupted wait is repeated.
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Launches the node under the state lock; the exit code.
static int LaunchNode(const char *home, const char *config, const char *file) {
    RUNNING_NODE node;
    int rc = GetLiveNode(home, &node);
    // The record and the lock are checked separately: a process may still hold the node lock after
    // its record is gone. Then node.present is 0 but holder is positive, and the start is refused
    // with "?" as the configuration.
    pid_t holder = GetNodeLockHolder(home);
    if (rc != NODE_HOME_OK || holder < 0) {
        fprintf(stderr, "QVSTART: %s: %s\n", home,
                DescribeNodeHomeResult(rc ? rc : NODE_HOME_IO_ERROR));
        return NODE_EXIT_STATE;
    }
    if (node.present || holder > 0) {
        fprintf(stderr, "QVSTART: a node already runs in %s (configuration %s, pid %ld)\n", home,
                node.present ? node.config : "?", (long)(node.present ? node.pid : holder));
        NodeLog(home, "start of %s refused (exit %d): a node already runs (pid %ld)", config,
                START_EXIT_RUNNING, (long)(node.present ? node.pid : holder));
        return START_EXIT_RUNNING;
    }
    // One pair carries both directions: the child's READY comes up, and GO goes back down once the
    // record is written.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        fprintf(stderr, "QVSTART: %s\n", strerror(errno));
        return START_EXIT_LAUNCH;
    }
    // Output still buffered here would be copied into the child and could appear twice.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "QVSTART: %s\n", strerror(errno));
        close(sv[0]);
        close(sv[1]);
        return START_EXIT_LAUNCH;
    }
    if (child == 0) {
        close(sv[0]);
        // _exit skips the exit handlers and stdio buffers inherited from QVSTART.
        _exit(RunNodeDaemon(home, sv[1]));
    }
    // With this copy left open, the child's death would not show as end of file on sv[0].
    close(sv[1]);
    if (!AwaitReady(sv[0])) {
        close(sv[0]);
        Abandon(child);
        fprintf(stderr, "QVSTART: the node process did not start\n");
        NodeLog(home, "start of %s failed (exit %d): the node process did not start", config,
                START_EXIT_LAUNCH);
        return START_EXIT_LAUNCH;
    }
    // Drops whatever GetLiveNode left in the structure before the new record is built.
    memset(&node, 0, sizeof node);
    node.present = 1;
    node.pid = (int32_t)child;
    node.phase = NODE_PHASE_STARTING;
    node.started = (int64_t)time(nullptr);
    // Fits: main filled config through a buffer of the same NODE_CONFIG_NAME_LEN.
    strcpy(node.config, config);
    if (CopyString(node.file, sizeof node.file, file) != 0 ||
        (rc = WriteRunningNode(home, &node)) != NODE_HOME_OK) {
        close(sv[0]);
        Abandon(child);
        fprintf(stderr, "QVSTART: %s: %s\n", home, DescribeNodeHomeResult(rc));
        return NODE_EXIT_STATE;
    }
    // Sent only after the record is stored, so a node that receives GO is already recorded as
    // starting.
    char go = NODE_DAEMON_GO;
    bool sent = write(sv[0], &go, 1) == 1;
    close(sv[0]);
    if (!sent) {
        Abandon(child);
        // The record was already written, so it has to be taken back; main still holds the state
        // lock this needs.
        ClearRunningNode(home);
        fprintf(stderr, "QVSTART: the node process did not start\n");
        return START_EXIT_LAUNCH;
    }
    NodeLog(home, "start: configuration %s from %s, node process %ld", config, file, (long)child);
    return NODE_EXIT_OK;
}

int main(int argc, char **argv) {
    if (argc != 2 || !*argv[1]) {
        fprintf(stderr, "usage: QVSTART FILE\n");
        return NODE_EXIT_USAGE;
    }
    // Writing GO to a node that has just died then fails with an error instead of killing QVSTART,
    // so LaunchNode can still clean up.
    signal(SIGPIPE, SIG_IGN);
    const char *file = argv[1];
    char config[NODE_CONFIG_NAME_LEN], real[PATH_MAX];
    // The name comes from the base name alone: "cfg/NODE1.RSP" gives "NODE1".
    if (GetConfigName(file, config, sizeof config) != NODE_HOME_OK) {
        fprintf(stderr,
                "QVSTART: %s: not a configuration file NAME.RSP (NAME: 1 to 8 of "
                "A-Z a-z 0-9 $ @ # _ -)\n",
                file);
        return START_EXIT_BAD_CONFIG;
    }
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    struct stat st;
    // The resolved absolute path is what gets recorded, so it does not depend on the directory
    // QVSTART was run from.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !realpath(file, real)) {
        int err = fd < 0 ? errno : EINVAL;
        if (fd >= 0) close(fd);
        fprintf(stderr, "QVSTART: %s: %s\n", file, fd < 0 ? strerror(err) : "not a readable file");
        return START_EXIT_BAD_CONFIG;
    }
    close(fd);
    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) {
        fprintf(stderr, "QVSTART: no node home: no QV.INI in the directories of DPATH\n");
        return NODE_EXIT_NO_HOME;
    }
    int lockFd;
    // Held from the check for a running node until the new record is written, so of two
    // simultaneous starts the second waits, then sees the first one's node.
    int rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) {
        fprintf(stderr, "QVSTART: %s: %s\n", home, DescribeNodeHomeResult(rc));
        return NODE_EXIT_STATE;
    }
    int exitCode = LaunchNode(home, config, real);
    UnlockNodeState(lockFd);
    return exitCode;
}
