// Program starts through a waiter process of the library's own (program_start.h).
//
// The caller forks the waiter with every signal blocked; the waiter puts
// every signal back to its default (SIGCHLD above all), waits for a go
// (by then the caller holds a pidfd of it, so its pid can never be
// mistaken for another's), forks the program and execs it with the clean
// start. It tells the caller, one fixed-size record each on the report
// pipe: the program started (or why not), later the program's wait
// status. The control socket carries the go and a request to end the
// program. Between fork and exec only async-signal-safe calls are made.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/close_range.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "base/path_list.h"
#include "base/sleep_ms.h"
#include "node/program_start.h"

extern char **environ;

// One report of the waiter; written in one write, so it arrives whole.
typedef struct waiter_report {
    int32_t kind;  // REPORT_*
    int32_t value; // program pid, errno, or wait status
} WAITER_REPORT;
static_assert(sizeof(WAITER_REPORT) == 8 && sizeof(WAITER_REPORT) <= PIPE_BUF,
              "a report is one atomic pipe write");

enum { REPORT_STARTED = 1, REPORT_START_FAILED, REPORT_ENDED };

// Commands on the control socket.
#define WAITER_GO 'g'
#define WAITER_END 'e'

// How long a program may take to reach its exec, and how long the waiter
// may take to report after it was asked to end the program.
#define SPAWN_START_LIMIT_MS 30000u
#define SPAWN_END_LIMIT_MS (SPAWN_END_GRACE_MS + 5000u)

// Results of ReadReport.
enum { READ_GOT = 0, READ_TIME_UP, READ_GONE };

// The pidfd calls, straight to the kernel (Linux 5.3 and later).
static int PidfdOpen(pid_t pid) {
    return (int)syscall(SYS_pidfd_open, pid, 0);
}
static int PidfdKill(int pidfd, int sig) {
    return (int)syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
}

static uint64_t NowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// A regular file that may be executed; a directory of that name is passed
// over, as execvp would.
static bool IsExecutableFile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

int ResolveProgram(const char *program, char *buf, size_t size) {
    if (program == nullptr || *program == '\0') return -1;
    if (strchr(program, '/')) {
        if (strlen(program) >= size) return -1;
        strcpy(buf, program);
        return IsExecutableFile(buf) ? 0 : -1;
    }
    const char *path = getenv("PATH");
    if (!path || !*path) path = "/usr/local/bin:/usr/bin:/bin";
    const char *dir;
    size_t dirLen;
    for (const char *cursor = path; NextPathEntry(&cursor, &dir, &dirLen);)
        if (JoinPathEntry(buf, size, dir, dirLen, program) == 0 && IsExecutableFile(buf)) return 0;
    return -1;
}

// --- in the waiter and the program, before exec ---

// Every signal back to its default, nothing blocked.
static void ResetSignals(void) {
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The clean start of every program: default signals, an empty mask and
// no descriptor of the caller's beyond 0-2 (all from 3 close on exec, the
// error pipe with them). An exec that fails sends its errno on errFd.
[[noreturn]] static void ExecClean(const char *path, char *const argv[], int errFd, long maxFd) {
    ResetSignals();
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (long fd = 3; fd < maxFd; ++fd)
            fcntl((int)fd, F_SETFD, FD_CLOEXEC);
    execve(path, argv, environ);
    int32_t err = errno;
    ssize_t w = write(errFd, &err, sizeof err);
    (void)w;
    _exit(127);
}

static void WriteReport(int fd, int32_t kind, int32_t value) {
    WAITER_REPORT r = {kind, value};
    ssize_t n;
    do {
        n = write(fd, &r, sizeof r);
    } while (n < 0 && errno == EINTR);
}

// Waits up to ms for pidfd to turn readable (the process ended). 1 ended.
static int AwaitPidfd(int pidfd, uint32_t ms) {
    uint64_t deadline = NowMs() + ms;
    for (;;) {
        uint64_t now = NowMs();
        int left = now >= deadline ? 0 : (int)(deadline - now);
        struct pollfd p = {pidfd, POLLIN, 0};
        int n = poll(&p, 1, left);
        if (n > 0) return 1;
        if (n == 0) return 0;
        if (errno != EINTR) return 0;
    }
}

// SIGTERM to the program's group, SIGKILL after the grace time. The program
// is not reaped yet, so neither its pid nor its group id can be another's.
static void EndFromWaiter(pid_t pid, int pidfd) {
    if (kill(-pid, SIGTERM) != 0) (void)kill(pid, SIGTERM);
    if (pidfd >= 0) {
        if (AwaitPidfd(pidfd, SPAWN_END_GRACE_MS)) return;
    } else {
        SleepMs(SPAWN_END_GRACE_MS);
    }
    if (kill(-pid, SIGKILL) != 0) (void)kill(pid, SIGKILL);
}

// The waiter: starts the program and waits for it with SIGCHLD at its
// default, whatever the caller has made of SIGCHLD.
[[noreturn]] static void RunWaiter(const char *path, char *const argv[], int controlFd,
                                   int reportFd, int detached, long maxFd) {
    ResetSignals();
    char c = 0;
    ssize_t n;
    do {
        n = read(controlFd, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || c != WAITER_GO) _exit(1);
    if (detached) setsid();
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        WriteReport(reportFd, REPORT_START_FAILED, errno);
        _exit(1);
    }
    pid_t pid = _Fork();
    if (pid < 0) {
        WriteReport(reportFd, REPORT_START_FAILED, errno);
        _exit(1);
    }
    if (pid == 0) {
        close(execPipe[0]);
        if (!detached) setpgid(0, 0);
        ExecClean(path, argv, execPipe[1], maxFd);
    }
    close(execPipe[1]);
    if (!detached) setpgid(pid, pid); // the group exists before any kill
    int32_t err = 0;
    do {
        n = read(execPipe[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(execPipe[0]);
    int status = 0;
    if (n > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        WriteReport(reportFd, REPORT_START_FAILED, err);
        _exit(1);
    }
    WriteReport(reportFd, REPORT_STARTED, (int32_t)pid);
    // A detached program is left to run; it is orphaned when we end.
    if (detached) _exit(0);

    int pidfd = PidfdOpen(pid);
    if (pidfd >= 0) {
        struct pollfd fds[2] = {{pidfd, POLLIN, 0}, {controlFd, POLLIN, 0}};
        for (;;) {
            int r = poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[0].revents) break;
            if (fds[1].revents) {
                do {
                    n = read(controlFd, &c, 1);
                } while (n < 0 && errno == EINTR);
                if (n == 1 && c == WAITER_END) {
                    EndFromWaiter(pid, pidfd);
                    break;
                }
                if (n <= 0) fds[1].fd = -1; // the caller is gone: wait on
            }
        }
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    WriteReport(reportFd, REPORT_ENDED, status);
    _exit(0);
}

// --- in the caller ---

// Reads one report, waiting until the deadline.
static int ReadReport(int fd, uint64_t deadline, WAITER_REPORT *r) {
    size_t got = 0;
    for (;;) {
        ssize_t n = read(fd, (char *)r + got, sizeof *r - got);
        if (n > 0) {
            got += (size_t)n;
            if (got == sizeof *r) return READ_GOT;
            continue;
        }
        if (n == 0) return READ_GONE;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return READ_GONE;
        uint64_t now = NowMs();
        if (now >= deadline) return READ_TIME_UP;
        uint64_t left = deadline - now;
        struct pollfd p = {fd, POLLIN, 0};
        (void)poll(&p, 1, left > INT_MAX ? INT_MAX : (int)left);
    }
}

static void CloseFd(int *fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Reaps the waiter (it has ended or is ending) and closes the watch. A
// waiter that the caller's SIGCHLD handling reaped already is fine.
static void ReleaseWatch(WATCHED_PROGRAM *w) {
    if (w->waiterFd >= 0) {
        siginfo_t info;
        while (waitid(P_PIDFD, (id_t)w->waiterFd, &info, WEXITED) < 0 && errno == EINTR) {
        }
    }
    DropWatchedProgram(w);
}

static void KillWaiter(WATCHED_PROGRAM *w) {
    if (w->waiterFd >= 0) (void)PidfdKill(w->waiterFd, SIGKILL);
}

void DropWatchedProgram(WATCHED_PROGRAM *w) {
    CloseFd(&w->waiterFd);
    CloseFd(&w->reportFd);
    CloseFd(&w->controlFd);
}

static int StartUnderWaiter(const char *program, char *const argv[], int detached,
                            WATCHED_PROGRAM *w) {
    w->waiterFd = w->reportFd = w->controlFd = -1;
    w->pid = 0;
    char path[4096];
    if (argv == nullptr || ResolveProgram(program, path, sizeof path) != 0) return -1;
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd <= 0 || maxFd > 65536) maxFd = 65536;
    int control[2], report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) return -1;
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(control[0]);
        close(control[1]);
        return -1;
    }
    // Blocked until the waiter has put its signals back to the defaults,
    // so no handler of the caller's runs in it.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pid_t pid = fork();
    if (pid == 0) {
        close(control[1]);
        close(report[0]);
        RunWaiter(path, argv, control[0], report[1], detached, maxFd);
    }
    int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    close(control[0]);
    close(report[1]);
    w->controlFd = control[1];
    w->reportFd = report[0];
    if (pid < 0) {
        DropWatchedProgram(w);
        errno = forkErr;
        return -1;
    }
    (void)fcntl(w->reportFd, F_SETFL, O_NONBLOCK);
    // The waiter waits for the go, so it cannot have ended: the pidfd is
    // surely its own.
    w->waiterFd = PidfdOpen(pid);
    char go = WAITER_GO;
    if (w->waiterFd < 0 || send(w->controlFd, &go, 1, MSG_NOSIGNAL) != 1) {
        if (w->waiterFd >= 0) {
            KillWaiter(w);
            ReleaseWatch(w);
        } else {
            (void)kill(pid, SIGKILL); // not reaped: the pid is still the waiter's
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            DropWatchedProgram(w);
        }
        return -1;
    }
    WAITER_REPORT r;
    int got = ReadReport(w->reportFd, NowMs() + SPAWN_START_LIMIT_MS, &r);
    if (got == READ_GOT && r.kind == REPORT_STARTED) {
        w->pid = r.value;
        if (detached) ReleaseWatch(w); // the waiter ends right after this report
        return 0;
    }
    if (got == READ_TIME_UP) KillWaiter(w);
    ReleaseWatch(w);
    return -1;
}

int StartWatchedProgram(const char *program, char *const argv[], WATCHED_PROGRAM *w) {
    return StartUnderWaiter(program, argv, 0, w);
}

int StartDetachedProgram(const char *program, char *const argv[]) {
    WATCHED_PROGRAM w;
    return StartUnderWaiter(program, argv, 1, &w);
}

int AwaitWatchedProgram(WATCHED_PROGRAM *w, uint32_t timeoutMs, int *status) {
    WAITER_REPORT r;
    int got = ReadReport(w->reportFd, NowMs() + timeoutMs, &r);
    if (got == READ_TIME_UP) return SPAWN_RUNNING;
    ReleaseWatch(w);
    if (got == READ_GOT && r.kind == REPORT_ENDED) {
        *status = r.value;
        return SPAWN_ENDED;
    }
    return SPAWN_LOST;
}

void EndWatchedProgram(WATCHED_PROGRAM *w, int *status) {
    char end = WAITER_END;
    (void)send(w->controlFd, &end, 1, MSG_NOSIGNAL);
    int st = -1;
    int rc = AwaitWatchedProgram(w, SPAWN_END_LIMIT_MS, &st);
    if (rc == SPAWN_RUNNING) {
        KillWaiter(w);
        ReleaseWatch(w);
    }
    if (status) *status = rc == SPAWN_ENDED ? st : -1;
}
