// Host child sessions and their termination queue, kept in this process.
//
// A queue is a named record of the process; a name in use cannot be
// created again until the queue is closed. A child session is a program
// spawned directly (posix_spawnp, never through a shell) in a process
// group of its own and remembered under its queue. The termination notice
// is made when the queue is read: the reader waits for one of the queue's
// children to end, reaps it and hands back a malloc'd QUEUEDATA {sid, rc}.
// Ending a session or closing its queue kills and reaps the child, so no
// zombie is left; no descriptor is opened.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

#include "services.h"

extern char **environ;

#define QUEUE_SLOTS 8
#define QUEUE_NAME_SIZE 64
#define SESSION_SLOTS 16

// Result of a program ended by a signal, or whose status was lost.
#define SESSION_RC_ABNORMAL 2u

// How long an ended session gets to stop after SIGTERM before SIGKILL.
#define SESSION_END_GRACE_MS 2000u

// Longest pause between two looks at a child that is still running.
#define CHILD_POLL_MAX_MS 20u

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
    pid_t pid;
    int queueSlot;
    uint64_t order; // start order: the first ended child is read first
} CHILD_SESSION;

static HOST_QUEUE hostQueues[QUEUE_SLOTS];
static CHILD_SESSION childSessions[SESSION_SLOTS];
static uint16_t lastSid;
static uint64_t lastOrder;
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;

static uint64_t NowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

static void PauseMs(uint32_t ms) {
    struct timespec left = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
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

static int IsSidInUse(uint16_t sid) {
    for (const CHILD_SESSION &s : childSessions)
        if (s.used && s.sid == sid) return 1;
    return 0;
}

// A session id that is non-zero and not in use; SESSION_SLOTS < 65535, so
// one is always found.
static uint16_t AllocateSid(void) {
    do {
        ++lastSid;
    } while (lastSid == 0 || IsSidInUse(lastSid));
    return lastSid;
}

static uint16_t ResultOfStatus(int status) {
    if (WIFEXITED(status)) return (uint16_t)WEXITSTATUS(status);
    return SESSION_RC_ABNORMAL;
}

// Waits for pid up to ms; 1 when it was reaped (or is no child of ours
// any more), 0 when it still runs.
static int ReapWithin(pid_t pid, uint32_t ms) {
    uint64_t deadline = NowMs() + ms;
    uint32_t pause = 1;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) return 1;
        uint64_t now = NowMs();
        if (now >= deadline) return 0;
        uint64_t left = deadline - now;
        PauseMs(left < pause ? (uint32_t)left : pause);
        if (pause < CHILD_POLL_MAX_MS) pause *= 2;
    }
}

// Ends a child that was ours and not reaped yet: SIGTERM to its group,
// SIGKILL after the grace time, then reaps it. A child that has already
// been reaped elsewhere is left alone, since its pid may now be another's.
static void EndChild(pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return;
    // Not reaped, so pid and its group id cannot have been reused.
    if (kill(-pid, SIGTERM) != 0) (void)kill(pid, SIGTERM);
    if (ReapWithin(pid, SESSION_END_GRACE_MS)) return;
    if (kill(-pid, SIGKILL) != 0) (void)kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int PosixCreateQueue(const char *name, uint32_t, uintptr_t *queue) {
    if (name == nullptr || queue == nullptr) return QUEUE_ERR_ARGUMENT;
    size_t len = strnlen(name, QUEUE_NAME_SIZE);
    if (len == 0 || len == QUEUE_NAME_SIZE) return QUEUE_ERR_ARGUMENT;
    int rc = QUEUE_ERR_NO_SLOT;
    pthread_mutex_lock(&queueLock);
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
    pid_t pids[SESSION_SLOTS];
    int count = 0;
    pthread_mutex_lock(&queueLock);
    int slot = FindQueueSlot(queue);
    if (slot < 0) {
        pthread_mutex_unlock(&queueLock);
        return QUEUE_ERR_UNKNOWN;
    }
    for (CHILD_SESSION &s : childSessions) {
        if (!s.used || s.queueSlot != slot) continue;
        pids[count++] = s.pid;
        s.used = 0;
    }
    memset(&hostQueues[slot], 0, sizeof hostQueues[slot]);
    pthread_mutex_unlock(&queueLock);
    // Children whose end nobody will read are ended now, outside the lock.
    for (int i = 0; i < count; ++i)
        EndChild(pids[i]);
    return 0;
}

// Spawns program directly in a process group of its own, with a clean
// signal mask and default dispositions, and without the caller's
// descriptors beyond the standard three.
static int SpawnChild(const char *program, char *const argv[], pid_t *child) {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attr) != 0) return -1;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return -1;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETSIGDEF);
    if (rc == 0) rc = posix_spawnattr_setpgroup(&attr, 0);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0) rc = posix_spawnp(child, program, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

int PosixStartSession(const char *program, char *const argv[], const char *termQueue, uint32_t *sid,
                      uint32_t *pid) {
    if (program == nullptr || argv == nullptr || argv[0] == nullptr || termQueue == nullptr ||
        sid == nullptr || pid == nullptr)
        return QUEUE_ERR_ARGUMENT;
    int rc = 0;
    pthread_mutex_lock(&queueLock);
    int queueSlot = FindQueueByName(termQueue);
    int sessionSlot = -1;
    for (int i = 0; i < SESSION_SLOTS && sessionSlot < 0; ++i)
        if (!childSessions[i].used) sessionSlot = i;
    pid_t child = 0;
    if (queueSlot < 0)
        rc = QUEUE_ERR_UNKNOWN;
    else if (sessionSlot < 0)
        rc = QUEUE_ERR_NO_SLOT;
    else if (SpawnChild(program, argv, &child) != 0)
        rc = QUEUE_ERR_SPAWN;
    if (rc == 0) {
        CHILD_SESSION &s = childSessions[sessionSlot];
        s.used = 1;
        s.sid = AllocateSid();
        s.pid = child;
        s.queueSlot = queueSlot;
        s.order = ++lastOrder;
        *sid = s.sid;
        *pid = (uint32_t)child;
    }
    pthread_mutex_unlock(&queueLock);
    return rc == 0 ? SVC_SESSION_STARTED : rc;
}

int PosixEndSession(uint32_t sid) {
    pid_t pid = 0;
    pthread_mutex_lock(&queueLock);
    for (CHILD_SESSION &s : childSessions) {
        if (!s.used || s.sid != sid) continue;
        pid = s.pid;
        s.used = 0;
        break;
    }
    pthread_mutex_unlock(&queueLock);
    if (pid == 0) return QUEUE_ERR_UNKNOWN;
    EndChild(pid);
    return 0;
}

// One look at the queue's children, in start order. 0 and the notice when
// one has ended (it is reaped and forgotten); QUEUE_ERR_EMPTY when the
// queue has no child left; -1 when all still run. Called under the lock.
static int TakeEndedChild(int queueSlot, QUEUEDATA *notice) {
    int found = 0;
    uint64_t after = 0;
    for (;;) {
        // The next session of the queue in start order after `after`.
        CHILD_SESSION *next = nullptr;
        for (CHILD_SESSION &s : childSessions)
            if (s.used && s.queueSlot == queueSlot && s.order > after &&
                (next == nullptr || s.order < next->order))
                next = &s;
        if (next == nullptr) return found ? -1 : QUEUE_ERR_EMPTY;
        found = 1;
        after = next->order;
        int status = 0;
        pid_t r = waitpid(next->pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) continue;
        // Ended; a status reaped by someone else is lost and counts as
        // an abnormal end.
        notice->sid = next->sid;
        notice->rc = r == next->pid ? ResultOfStatus(status) : (uint16_t)SESSION_RC_ABNORMAL;
        next->used = 0;
        return 0;
    }
}

int PosixReadQueue(uintptr_t queue, uint32_t timeoutMs, void **data, uint32_t *length) {
    if (data == nullptr || length == nullptr) return QUEUE_ERR_ARGUMENT;
    uint64_t deadline = NowMs() + timeoutMs;
    uint32_t pause = 1;
    for (;;) {
        QUEUEDATA notice;
        pthread_mutex_lock(&queueLock);
        int slot = FindQueueSlot(queue);
        int rc = slot < 0 ? QUEUE_ERR_UNKNOWN : TakeEndedChild(slot, &notice);
        pthread_mutex_unlock(&queueLock);
        if (rc == 0) {
            QUEUEDATA *element = (QUEUEDATA *)malloc(sizeof *element);
            if (element == nullptr) return QUEUE_ERR_NO_MEMORY;
            *element = notice;
            *data = element;
            *length = sizeof *element;
            return 0;
        }
        if (rc > 0) return rc;
        uint64_t now = NowMs();
        if (now >= deadline) return SVC_QUEUE_TIMEOUT;
        uint64_t left = deadline - now;
        PauseMs(left < pause ? (uint32_t)left : pause);
        if (pause < CHILD_POLL_MAX_MS) pause *= 2;
    }
}

void PosixReleaseElement(void *data) {
    free(data);
}
