// Host program services: run and wait, start detached, sleep.
// Programs are started directly with posix_spawnp, never through a shell,
// so no argument can change what is run.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <spawn.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "services.h"

extern char **environ;

// Waits for pid, retrying when a signal interrupts the wait.
static int AwaitPid(pid_t pid, int *status) {
    for (;;) {
        pid_t r = waitpid(pid, status, 0);
        if (r == pid) return 0;
        if (r < 0 && errno != EINTR) return -1;
    }
}

int PosixRunProgram(const char *program, char *const argv[]) {
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (AwaitPid(pid, &status) != 0) return -1;
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A regular file that may be executed; a directory of that name is passed
// over, as execvp would.
static int IsExecutableFile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Finds program along PATH as execvp would; a name holding '/' is taken
// as it is. 0 and the path in buf when an executable file is found.
static int ResolveProgram(const char *program, char *buf, size_t size) {
    if (strchr(program, '/')) {
        if (strlen(program) >= size) return -1;
        strcpy(buf, program);
        return IsExecutableFile(buf) ? 0 : -1;
    }
    const char *path = getenv("PATH");
    if (!path || !*path) path = "/usr/local/bin:/usr/bin:/bin";
    while (*path) {
        const char *colon = strchr(path, ':');
        size_t dirLen = colon ? (size_t)(colon - path) : strlen(path);
        const char *dir = dirLen ? path : ".";
        if (dirLen == 0) dirLen = 1;
        int n = snprintf(buf, size, "%.*s/%s", (int)dirLen, dir, program);
        if (n > 0 && (size_t)n < size && IsExecutableFile(buf)) return 0;
        if (!colon) break;
        path = colon + 1;
    }
    return -1;
}

// The program runs as a grandchild in a session of its own: the
// intermediate child is reaped here at once, so no zombie is left behind
// and the caller never waits for the program itself. Between fork and
// exec only async-signal-safe calls are made.
int PosixStartDetached(const char *program, char *const argv[]) {
    char path[4096];
    if (ResolveProgram(program, path, sizeof path) != 0) return -1;
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return -1;
    pid_t child = fork();
    if (child < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return -1;
    }
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0) {
            // The program starts clean: default signal handling, and none of
            // the caller's descriptors beyond 0-2 (the error pipe closes on
            // exec as well).
            struct sigaction dfl;
            memset(&dfl, 0, sizeof dfl);
            dfl.sa_handler = SIG_DFL;
            for (int sig = 1; sig < NSIG; ++sig)
                if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
            if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
                long maxFd = sysconf(_SC_OPEN_MAX);
                for (long fd = 3; fd < (maxFd > 0 ? maxFd : 1024); ++fd)
                    fcntl((int)fd, F_SETFD, FD_CLOEXEC);
            }
            execve(path, argv, environ);
            int err = errno;
            ssize_t w = write(pipeFd[1], &err, sizeof err);
            (void)w;
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(pipeFd[1]);
    int status = 0;
    int rc = AwaitPid(child, &status);
    if (rc == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) rc = -1;
    // The pipe closes on a successful exec; an error number means it failed.
    int err = 0;
    ssize_t got;
    do {
        got = read(pipeFd[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    close(pipeFd[0]);
    if (got > 0) rc = -1;
    return rc;
}

void PosixSleepMs(uint32_t ms) {
    struct timespec left = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
