// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node's process: detached in a session of its own, holding
// the node lock for its life, active after a short start-up, and ending
// cleanly on SIGTERM. It also ends when its running record no longer names
// it (the node was reset, or its home removed), so no node outlives its home.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include "standin/node_daemon.h"
#include "standin/node_log.h"
#include "standin/node_state.h"

// How often the node looks at its record.
static const long checkIntervalMs = 1000;

// stdin, stdout and stderr on /dev/null (stderr stays when it is the
// journal's: the node's log goes there under systemd); controlFd becomes
// 3, and every other descriptor inherited from QVSTART is closed.
static int DetachDescriptors(int controlFd) {
    const int lastToNull = NodeLogToJournal() ? 1 : 2;
    // Out of 0 to 2 first, which /dev/null takes over.
    int control = fcntl(controlFd, F_DUPFD, 3);
    if (control < 0) return -1;
    close(controlFd);
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return -1;
    for (int fd = 0; fd <= lastToNull; ++fd)
        if (null != fd && dup2(null, fd) < 0) return -1;
    if (null > 2) close(null);
    if (control != 3) {
        if (dup2(control, 3) < 0) return -1;
        close(control);
    }
    return close_range(4, ~0U, 0);
}

// Waits up to ms for one of the blocked signals; the signal, 0 on timeout.
static int AwaitSignal(const sigset_t *set, long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    for (;;) {
        int sig = sigtimedwait(set, nullptr, &t);
        if (sig > 0) return sig;
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) return -1;
    }
}

static bool IsRecordedNode(const char *home, pid_t self) {
    RUNNING_NODE node;
    return ReadRunningNode(home, &node) == NODE_HOME_OK && node.present && node.pid == self;
}

// Under the state lock: the record, if it is still ours, becomes active
// (phase given) or goes (phase NODE_PHASE_STOPPED). False when not ours.
static bool UpdateOwnRecord(const char *home, pid_t self, uint32_t phase) {
    int lockFd;
    if (LockNodeState(home, &lockFd) != NODE_HOME_OK) return false;
    RUNNING_NODE node;
    bool ours = ReadRunningNode(home, &node) == NODE_HOME_OK && node.present && node.pid == self;
    if (ours) {
        if (phase == NODE_PHASE_STOPPED) {
            ClearRunningNode(home);
        } else {
            node.phase = phase;
            ours = WriteRunningNode(home, &node) == NODE_HOME_OK;
        }
    }
    UnlockNodeState(lockFd);
    return ours;
}

static int Handshake(int controlFd) {
    char c = NODE_DAEMON_READY;
    if (write(controlFd, &c, 1) != 1) return -1;
    struct pollfd p = {controlFd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, NODE_DAEMON_HANDSHAKE_MS);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || read(controlFd, &c, 1) != 1 || c != NODE_DAEMON_GO) return -1;
    return 0;
}

int RunNodeDaemon(const char *home, int controlFd) {
    setsid();
    prctl(PR_SET_NAME, "qvnode", 0, 0, 0);
    if (DetachDescriptors(controlFd) != 0) return 1;
    controlFd = 3;
    if (chdir("/") != 0) return 1;

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int nodeLock;
    if (HoldNodeLock(home, &nodeLock) != NODE_HOME_OK) return 1;
    int rc = Handshake(controlFd);
    close(controlFd);
    if (rc != 0) return 1;

    pid_t self = getpid();
    int sig = AwaitSignal(&stopSignals, NODE_DAEMON_STARTUP_MS);
    if (sig == 0 && UpdateOwnRecord(home, self, NODE_PHASE_ACTIVE)) {
        NodeLog(home, "active");
        while ((sig = AwaitSignal(&stopSignals, checkIntervalMs)) == 0) {
            if (!IsRecordedNode(home, self)) {
                NodeLog(home, "stopped: the node's running record is gone (reset or home removed)");
                return 0;
            }
        }
    }
    if (sig > 0) NodeLog(home, "stopped on SIG%s", sigabbrev_np(sig));
    if (sig != 0) UpdateOwnRecord(home, self, NODE_PHASE_STOPPED);
    close(nodeLock);
    return 0;
}
