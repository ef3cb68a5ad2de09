// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Host child sessions and their termination queue, kept in this process.
//
// A queue is a named record of the process; a name in use cannot be
// created again until the queue is closed. A child session is a program
// started through the one start module (program_start.h) in a process group of
// its own and remembered under its queue; its waiter reports the
// program's end on a pipe, whatever the caller does with SIGCHLD. The
// termination notice is made when the queue is read: the reader polls the
// queue's pipes up to its deadline and hands back a malloc'd QUEUEDATA
// {sid, rc}. Ending a session or closing its queue ends the program and
// reaps its waiter, so no zombie and no descriptor is left.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "base/monotonic_ms.h"
#include "services/fork_guard.h"
#include "services/services.h"
#include "services/program_start.h"

#define QUEUE_SLOTS 8
#define QUEUE_NAME_SIZE 64
#define SESSION_SLOTS 16

// Result of a program ended by a signal, or whose status was lost.
#define SESSION_RC_ABNORMAL 2u

// Failure codes of this file (0 is success).
enum {
    QUEUE_ERR_ARGUMENT = 1, // missing or overlong argument
    QUEUE_ERR_NAME_IN_USE,  // create_queue: the name is taken
    QUEUE_ERR_NO_SLOT,      // too many queues or sessions
    QUEUE_ERR_UNKNOWN,      // no such queue or session
    QUEUE_ERR_SPAWN,        // the program could not be started
    QUEUE_ERR_EMPTY,        // read_queue: no session whose end could come
    QUEUE_ERR_NO_MEMORY,    // the notice could not be allocated
};

typedef struct host_queue {
    int used;
    char name[QUEUE_NAME_SIZE];
} HOST_QUEUE;

typedef struct child_session {
    int used;
    uint16_t sid;
    WATCHED_PROGRAM program;
    int queueSlot;
    uint64_t order; // start order: the first ended child is read first
} CHILD_SESSION;

static HOST_QUEUE hostQueues[QUEUE_SLOTS];
static CHILD_SESSION childSessions[SESSION_SLOTS];
static uint16_t lastSid;
static uint64_t lastOrder;
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;

static pthread_once_t forkHandlerOnce = PTHREAD_ONCE_INIT;
static void ForgetSessionsInChild(void);
static const FORK_HOOKS queueHooks = {nullptr, nullptr, ForgetSessionsInChild};
static void RegisterForkHandler(void) {
    JoinForkGuard(FORK_PARTY_SESSIONS, &queueHooks);
}
static void LockQueues(void) {
    pthread_once(&forkHandlerOnce, RegisterForkHandler);
    pthread_mutex_lock(&queueLock);
}

// Slot of an open queue from its handle, or -1.
static int FindQueueSlot(uintptr_t queue) {
    if (queue == 0 || queue > QUEUE_SLOTS) return -1;
    int slot = (int)(queue - 1);
    return hostQueues[slot].used ? slot : -1;
}

static int FindQueueByName(const char *name) {
    for (int i = 0; i < QUEUE_SLOTS; ++i)
        if (hostQueues[i].used && strcmp(hostQueues[i].name, name) == 0) return i;
    return -1;
}

static bool IsSidInUse(uint16_t sid) {
    for (const CHILD_SESSION &s : childSessions)
        if (s.used && s.sid == sid) return true;
    return false;
}

// A session id that is non-zero and not in use; SESSION_SLOTS < 65535, so
// one is always found.
static uint16_t AllocateSid(void) {
    do {
        ++lastSid;
    } while (lastSid == 0 || IsSidInUse(lastSid));
    return lastSid;
}

// The notice's result of an end: the exit status, or SESSION_RC_ABNORMAL.
static uint16_t ResultOfEnd(const SVC_PROGRAM_END &end) {
    return end.kind == SVC_END_EXITED ? (uint16_t)end.value : (uint16_t)SESSION_RC_ABNORMAL;
}

int PosixCreateQueue(const char *name, uint32_t, uintptr_t *queue) {
    if (name == nullptr || queue == nullptr) return QUEUE_ERR_ARGUMENT;
    size_t len = strnlen(name, QUEUE_NAME_SIZE);
    if (len == 0 || len == QUEUE_NAME_SIZE) return QUEUE_ERR_ARGUMENT;
    int rc = QUEUE_ERR_NO_SLOT;
    LockQueues();
    if (FindQueueByName(name) >= 0) {
        rc = QUEUE_ERR_NAME_IN_USE;
    } else {
        for (int i = 0; i < QUEUE_SLOTS; ++i) {
            if (hostQueues[i].used) continue;
            hostQueues[i].used = 1;
            memcpy(hostQueues[i].name, name, len + 1);
            *queue = (uintptr_t)i + 1;
            rc = 0;
            break;
        }
    }
    pthread_mutex_unlock(&queueLock);
    return rc;
}

int PosixCloseQueue(uintptr_t queue) {
    WATCHED_PROGRAM programs[SESSION_SLOTS];
    int count = 0;
    LockQueues();
    int slot = FindQueueSlot(queue);
    if (slot < 0) {
        pthread_mutex_unlock(&queueLock);
        return QUEUE_ERR_UNKNOWN;
    }
    for (CHILD_SESSION &s : childSessions) {
        if (!s.used || s.queueSlot != slot) continue;
        programs[count++] = s.program;
        s.used = 0;
    }
    memset(&hostQueues[slot], 0, sizeof hostQueues[slot]);
    pthread_mutex_unlock(&queueLock);
    // Programs whose end nobody will read are ended now, outside the lock.
    for (int i = 0; i < count; ++i)
        EndWatchedProgram(&programs[i], nullptr);
    return 0;
}

int PosixStartSession(const char *program, char *const argv[], const char *termQueue, uint32_t *sid,
                      uint32_t *pid) {
    if (program == nullptr || argv == nullptr || argv[0] == nullptr || termQueue == nullptr ||
        sid == nullptr || pid == nullptr)
        return QUEUE_ERR_ARGUMENT;
    int rc = 0;
    LockQueues();
    int queueSlot = FindQueueByName(termQueue);
    int sessionSlot = -1;
    for (int i = 0; i < SESSION_SLOTS && sessionSlot < 0; ++i)
        if (!childSessions[i].used) sessionSlot = i;
    WATCHED_PROGRAM started;
    int spawnErrno = 0;
    if (queueSlot < 0)
        rc = QUEUE_ERR_UNKNOWN;
    else if (sessionSlot < 0)
        rc = QUEUE_ERR_NO_SLOT;
    else if (StartWatchedProgram(program, argv, &started) != 0) {
        rc = QUEUE_ERR_SPAWN;
        spawnErrno = started.startErrno;
    }
    if (rc == 0) {
        CHILD_SESSION &s = childSessions[sessionSlot];
        s.used = 1;
        s.sid = AllocateSid();
        s.program = started;
        s.queueSlot = queueSlot;
        s.order = ++lastOrder;
        *sid = s.sid;
        *pid = (uint32_t)started.pid;
    }
    pthread_mutex_unlock(&queueLock);
    if (rc == QUEUE_ERR_SPAWN) errno = spawnErrno; // why, for the caller's account
    return rc == 0 ? SVC_SESSION_STARTED : rc;
}

int PosixEndSession(uint32_t sid) {
    WATCHED_PROGRAM program;
    int found = 0;
    LockQueues();
    for (CHILD_SESSION &s : childSessions) {
        if (!s.used || s.sid != sid) continue;
        program = s.program;
        s.used = 0;
        found = 1;
        break;
    }
    pthread_mutex_unlock(&queueLock);
    if (!found) return QUEUE_ERR_UNKNOWN;
    EndWatchedProgram(&program, nullptr);
    return 0;
}

// The queue's sessions, in start order, for one poll: their report pipes
// and ids. QUEUE_ERR_UNKNOWN or QUEUE_ERR_EMPTY, else 0. Under the lock.
static int ListSessions(uintptr_t queue, struct pollfd *fds, uint64_t *orders, int *count) {
    int slot = FindQueueSlot(queue);
    if (slot < 0) return QUEUE_ERR_UNKNOWN;
    *count = 0;
    uint64_t after = 0;
    for (;;) {
        CHILD_SESSION *next = nullptr;
        for (CHILD_SESSION &s : childSessions)
            if (s.used && s.queueSlot == slot && s.order > after &&
                (next == nullptr || s.order < next->order))
                next = &s;
        if (next == nullptr) break;
        after = next->order;
        fds[*count].fd = next->program.reportFd;
        fds[*count].events = POLLIN;
        fds[*count].revents = 0;
        orders[*count] = next->order;
        ++*count;
    }
    return *count ? 0 : QUEUE_ERR_EMPTY;
}

// Takes the session of start order `order` if its program has ended: 0,
// the notice and how the program ended (the session is forgotten), -1 when
// it still runs or is gone. Under the lock.
static int TakeEnded(uint64_t order, QUEUEDATA *notice, SVC_PROGRAM_END *end) {
    for (CHILD_SESSION &s : childSessions) {
        if (!s.used || s.order != order) continue;
        int status = 0;
        int rc = AwaitWatchedProgram(&s.program, 0, &status);
        if (rc == SPAWN_RUNNING) return -1;
        notice->sid = s.sid;
        // A waiter gone without a report counts as an abnormal end.
        *end = rc == SPAWN_ENDED ? ProgramEndOfStatus(status) : SVC_PROGRAM_END{SVC_END_LOST, 0};
        notice->rc = ResultOfEnd(*end);
        s.used = 0;
        return 0;
    }
    return -1;
}

int PosixReadQueue(uintptr_t queue, uint32_t timeoutMs, void **data, uint32_t *length,
                   SVC_PROGRAM_END *end) {
    if (data == nullptr || length == nullptr) return QUEUE_ERR_ARGUMENT;
    uint64_t deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        struct pollfd fds[SESSION_SLOTS];
        uint64_t orders[SESSION_SLOTS];
        int count = 0;
        LockQueues();
        int rc = ListSessions(queue, fds, orders, &count);
        pthread_mutex_unlock(&queueLock);
        if (rc != 0) return rc;
        uint64_t now = MonotonicMs();
        int left =
            now >= deadline ? 0 : (deadline - now > INT32_MAX ? INT32_MAX : (int)(deadline - now));
        int n = poll(fds, (nfds_t)count, left);
        if (n < 0 && errno != EINTR) return QUEUE_ERR_UNKNOWN;
        QUEUEDATA notice;
        SVC_PROGRAM_END ended;
        int taken = -1;
        LockQueues();
        for (int i = 0; i < count && taken != 0 && n > 0; ++i)
            if (fds[i].revents) taken = TakeEnded(orders[i], &notice, &ended);
        pthread_mutex_unlock(&queueLock);
        if (taken == 0) {
            QUEUEDATA *element = (QUEUEDATA *)malloc(sizeof *element);
            if (element == nullptr) return QUEUE_ERR_NO_MEMORY;
            *element = notice;
            *data = element;
            *length = sizeof *element;
            if (end != nullptr) *end = ended;
            return 0;
        }
        if (n == 0 || MonotonicMs() >= deadline) return SVC_QUEUE_TIMEOUT;
    }
}

void PosixReleaseElement(void *data) {
    free(data);
}

// In a forked child: the sessions are the parent's (their watches' copies
// are closed with every other watch, svc_program_watches.cpp), and a
// thread of the parent may have held the lock at the fork. The child
// starts afresh.
static void ForgetSessionsInChild(void) {
    pthread_mutex_t fresh = PTHREAD_MUTEX_INITIALIZER;
    memcpy(&queueLock, &fresh, sizeof queueLock);
    memset(childSessions, 0, sizeof childSessions);
    memset(hostQueues, 0, sizeof hostQueues);
}
