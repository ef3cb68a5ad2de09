// Cross-process lock of a directory: flock on the directory itself, opened
// read-only, so nothing is created in it and a lock left by a process that
// died goes with its last descriptor. flock has no time limit of its own:
// the wait tries again, at growing pauses up to LOCK_RETRY_MAX_MS, until
// the deadline.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "base/sleep_ms.h"
#include "node/services.h"

// Longest pause between two tries while another process holds the lock.
#define LOCK_RETRY_MAX_MS 50u

// Failure codes (0 is success).
enum { LOCK_ERR_OPEN = 1, LOCK_ERR_LOCK, LOCK_ERR_TIMEOUT };

static uint64_t NowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

int PosixLockDirectory(const char *dir, uint32_t timeoutMs, uintptr_t *lock) {
    if (dir == nullptr || lock == nullptr) return LOCK_ERR_OPEN;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return LOCK_ERR_OPEN;
    uint64_t deadline = NowMs() + timeoutMs;
    uint32_t pause = 1;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            *lock = (uintptr_t)fd + 1; // 0 is never a handle
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;
        uint64_t now = NowMs();
        if (now >= deadline) {
            close(fd);
            return LOCK_ERR_TIMEOUT;
        }
        uint64_t left = deadline - now;
        uint32_t ms = left < pause ? (uint32_t)left : pause;
        SleepMs(ms);
        if (pause < LOCK_RETRY_MAX_MS) pause *= 2;
    }
    close(fd);
    return LOCK_ERR_LOCK;
}

// LOCK_UN first: a child forked meanwhile may share the descriptor, and the
// lock must not live on in it.
void PosixUnlockDirectory(uintptr_t lock) {
    if (lock == 0) return;
    int fd = (int)(lock - 1);
    (void)flock(fd, LOCK_UN);
    close(fd);
}
