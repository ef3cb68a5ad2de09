// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Program starts through a waiter process of the library's own (program_start.h).
//
// The caller forks the waiter with every signal blocked, and the waiter
// leaves them so: it keeps the caller's dispositions, but no signal sent
// to the caller's process group (Ctrl-C, a hangup, a job-control stop)
// reaches it. Only SIGCHLD is put back to its default, so that the
// program's status is kept for the waiter, and read from a signalfd.
//
// Where the kernel has pidfds (open and waitid(P_PIDFD)), the waiter is
// the caller's child, held by a pidfd taken before it may end (it waits
// for a go on the control socket), so its pid can never be mistaken for
// another's and it is reaped through that pidfd. Without them the waiter
// is a grandchild: the caller's child forks it and exits at once, is
// reaped at once, and the waiter, reparented away, is nobody's zombie.
//
// The waiter keeps only its own descriptors and stderr; it forks the
// program and execs it with the clean start. It tells the caller, one
// fixed-size record each on the report pipe: the program started (or why
// not), later the program's wait status. The control socket carries the
// go and a request to end the program; its far end closing means the
// caller is gone, and the waiter then ends the program's group and exits.
// Between fork and exec only async-signal-safe calls are made.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/monotonic_ms.h"
#include "base/path_list.h"
#include "base/pidfd.h"
#include "services/program_start.h"
#include "services/services.h"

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

// The clean start of every program: default signals (SIGTTOU ignored for
// one that shares the caller's terminal), an empty mask and no descriptor
// beyond 0-2 (the waiter kept only its own, all close-on-exec; the sweep
// is a guard). An exec that fails sends its errno on errFd.
[[noreturn]] static void ExecClean(const char *path, char *const argv[], char *const envp[],
                                   int errFd, long maxFd, int detached) {
    struct sigaction act;
    memset(&act, 0, sizeof act);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        act.sa_handler = sig == SIGTTOU && !detached ? SIG_IGN : SIG_DFL;
        sigaction(sig, &act, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (long fd = 3; fd < maxFd; ++fd)
            fcntl((int)fd, F_SETFD, FD_CLOEXEC);
    execve(path, argv, envp ? envp : environ);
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

// A descriptor of ours moved above 0-2 (which get the program's stdio).
static int AboveStdio(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return moved >= 0 ? moved : fd;
}

static void CloseRange(unsigned first, unsigned last, long maxFd) {
    if (first > last || close_range(first, last, 0) == 0) return;
    for (long fd = first; fd < maxFd && (unsigned long)fd <= last; ++fd)
        close((int)fd);
}

// Closes every descriptor from 3 on but keep[0..n) (sorted, all above 2).
static void CloseAllBut(const int *keep, int n, long maxFd) {
    unsigned from = 3;
    for (int i = 0; i < n; ++i) {
        unsigned k = (unsigned)keep[i];
        if (k > from) CloseRange(from, k - 1, maxFd);
        if (k + 1 > from) from = k + 1;
    }
    CloseRange(from, ~0U, maxFd);
}

// stdin from /dev/null; stdout and stderr on the caller's stderr (or
// /dev/null when it has none: errIsCallers false), so nothing the program
// writes lands in the caller's stdout, and all three are open whatever
// the caller left closed.
static void SetUpStdio(bool errIsCallers) {
    // Not close-on-exec: where it lands on 0, 1 or 2 itself, dup2 onto the
    // same number would leave that flag, and the exec would close it.
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return;
    int errTarget = errIsCallers ? 2 : null;
    dup2(null, 0);
    dup2(errTarget, 1);
    if (!errIsCallers) dup2(null, 2);
    if (null > 2) close(null);
}

// Reads what the signalfd holds, so the next SIGCHLD shows again.
static void DrainSignals(int sigFd) {
    struct signalfd_siginfo info[4];
    while (read(sigFd, info, sizeof info) > 0) {
    }
}

// Whether the program (our child, not reaped) has ended, without reaping
// it: its pid, and so its group id, stay its own until it is reaped.
static bool LeaderEnded(pid_t pid) {
    siginfo_t info;
    memset(&info, 0, sizeof info);
    return waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// SIGTERM to the program's group; once the program ended or the grace
// time is over, SIGKILL to the group, whatever became of the program:
// a helper that ignores SIGTERM must not live on. Then the program is
// reaped; *status gets its wait status.
static void EndGroup(pid_t pid, int sigFd, int *status) {
    if (kill(-pid, SIGTERM) != 0) (void)kill(pid, SIGTERM);
    uint64_t deadline = MonotonicMs() + SPAWN_END_GRACE_MS;
    while (!LeaderEnded(pid)) {
        uint64_t now = MonotonicMs();
        if (now >= deadline) break;
        struct pollfd p = {sigFd, POLLIN, 0};
        if (poll(&p, 1, (int)(deadline - now)) > 0) DrainSignals(sigFd);
    }
    if (kill(-pid, SIGKILL) != 0) (void)kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// The waiter. Every signal is blocked (the caller blocked them before the
// fork) and stays so; parent is the caller's pid when the waiter is its
// child, 0 when it is a grandchild.
[[noreturn]] static void RunWaiter(const char *path, char *const argv[], char *const envp[],
                                   int controlFd, int reportFd, int detached, pid_t parent,
                                   long maxFd) {
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &dfl, nullptr); // neither ignored nor SA_NOCLDWAIT
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // The caller's death as a SIGCHLD too, for when another process holds
    // a copy of the control socket's far end.
    if (parent != 0 && (prctl(PR_SET_PDEATHSIG, SIGCHLD) != 0 || getppid() != parent)) _exit(1);
    int sigFd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sigFd < 0) {
        WriteReport(reportFd, REPORT_START_FAILED, errno);
        _exit(1);
    }
    // Descriptor 2 is the caller's stderr only when it would survive the
    // caller's own exec: with the caller's stderr closed, a descriptor of
    // the library's (the directory lock, a trace file, this waiter's
    // pipes), all close-on-exec, may sit at 2, and the program must not
    // write into it nor find its own stderr closed.
    int errFlags = fcntl(2, F_GETFD);
    bool errIsCallers = errFlags >= 0 && (errFlags & FD_CLOEXEC) == 0;
    controlFd = AboveStdio(controlFd);
    reportFd = AboveStdio(reportFd);
    sigFd = AboveStdio(sigFd);
    SetUpStdio(errIsCallers);
    int keep[3] = {controlFd, reportFd, sigFd};
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
            int t = keep[j];
            keep[j] = keep[j - 1];
            keep[j - 1] = t;
        }
    CloseAllBut(keep, 3, maxFd);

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
        ExecClean(path, argv, envp, execPipe[1], maxFd, detached);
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
    // A detached program is watched too (its end tells whether it
    // failed), but never ended by us.

    struct pollfd fds[2] = {{sigFd, POLLIN, 0}, {controlFd, POLLIN, 0}};
    for (;;) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) _exit(1); // lost: the caller is told so
        bool callerGone = parent != 0 && getppid() != parent;
        if (!callerGone) {
            int r = poll(fds, 2, -1);
            if (r < 0 && errno != EINTR) callerGone = true;
            if (r > 0 && fds[0].revents) DrainSignals(sigFd);
            if (r > 0 && fds[1].revents) {
                do {
                    n = read(controlFd, &c, 1);
                } while (n < 0 && errno == EINTR);
                if (n == 1 && c == WAITER_END) {
                    EndGroup(pid, sigFd, &status);
                    break;
                }
                if (n <= 0) callerGone = true;
            }
        }
        if (callerGone) {
            // Nobody will read the result: end the program and go; a
            // detached one runs on.
            if (!detached) EndGroup(pid, sigFd, &status);
            _exit(0);
        }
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
        uint64_t now = MonotonicMs();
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

// Whether waits through pidfds work here: a pidfd of ourselves, and
// waitid(P_PIDFD) on it, which must find no child (ECHILD) rather than
// not know P_PIDFD (EINVAL).
static bool PidfdsWork(const ZEPH_SERVICES *svc) {
    int fd = svc->open_pidfd(svc->context, (int)getpid());
    if (fd < 0) return false;
    bool works = svc->wait_pidfd(svc->context, fd, WNOHANG) != 0 && errno == ECHILD;
    close(fd);
    return works;
}

// Reaps the waiter (it has ended or is ending) and closes the watch. A
// waiter that the caller's SIGCHLD handling reaped already is fine; a
// grandchild waiter is nobody's child of ours.
static void ReleaseWatch(WATCHED_PROGRAM *w) {
    ForgetWatch(w);
    CloseFd(&w->controlFd); // a waiter still running ends its program (not a detached one)
    if (w->waiterFd >= 0) {
        const ZEPH_SERVICES *svc = GetServices();
        (void)svc->wait_pidfd(svc->context, w->waiterFd, 0);
    }
    DropWatchedProgram(w);
}

static void KillWaiter(WATCHED_PROGRAM *w) {
    if (w->waiterFd >= 0) (void)PidfdSendSignal(w->waiterFd, SIGKILL);
}

void DropWatchedProgram(WATCHED_PROGRAM *w) {
    ForgetWatch(w); // its numbers are no longer the watch's once closed
    CloseFd(&w->waiterFd);
    CloseFd(&w->reportFd);
    CloseFd(&w->controlFd);
}

static int StartUnderWaiter(const char *program, char *const argv[], int detached,
                            WATCHED_PROGRAM *w) {
    w->waiterFd = w->reportFd = w->controlFd = -1;
    w->pid = 0;
    w->startErrno = 0;
    w->startedMs = MonotonicMs();
    char path[4096];
    if (argv == nullptr || ResolveProgram(program, path, sizeof path) != 0) {
        w->startErrno = ENOENT;
        return -1;
    }
    const ZEPH_SERVICES *svc = GetServices();
    bool childWaiter = PidfdsWork(svc);
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd <= 0 || maxFd > 65536) maxFd = 65536;
    int control[2], report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
        w->startErrno = errno;
        return -1;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        w->startErrno = errno;
        close(control[0]);
        close(control[1]);
        return -1;
    }
    // Made before the fork: no allocation between fork and exec.
    char **envp = MakeProgramEnvironment();
    // Blocked until exec in the program, for good in the waiter: no
    // handler of the caller's runs in either.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (!childWaiter) {
            pid_t waiter = _Fork();
            if (waiter != 0) _exit(waiter < 0 ? 1 : 0);
        }
        close(control[1]);
        close(report[0]);
        RunWaiter(path, argv, envp, control[0], report[1], detached, childWaiter ? self : 0, maxFd);
    }
    int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    free(envp);
    close(control[0]);
    close(report[1]);
    w->controlFd = control[1];
    w->reportFd = report[0];
    if (pid < 0) {
        DropWatchedProgram(w);
        w->startErrno = forkErr;
        return -1;
    }
    (void)fcntl(w->reportFd, F_SETFL, O_NONBLOCK);
    if (childWaiter) {
        // The waiter waits for the go, so it cannot have ended: the pidfd
        // is surely its own.
        w->waiterFd = svc->open_pidfd(svc->context, (int)pid);
        if (w->waiterFd < 0) {
            w->startErrno = errno;
            (void)kill(pid, SIGKILL); // not reaped: the pid is still the waiter's
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            DropWatchedProgram(w);
            return -1;
        }
    } else {
        // The middle process ends at once; a caller's SIGCHLD handling may
        // have reaped it already (ECHILD).
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    char go = WAITER_GO;
    if (send(w->controlFd, &go, 1, MSG_NOSIGNAL) != 1) {
        w->startErrno = errno;
        KillWaiter(w);
        ReleaseWatch(w);
        return -1;
    }
    WAITER_REPORT r;
    int got = ReadReport(w->reportFd, MonotonicMs() + SPAWN_START_LIMIT_MS, &r);
    if (got == READ_GOT && r.kind == REPORT_STARTED) {
        w->pid = r.value;
        NoteWatch(w);
        return 0;
    }
    w->startErrno = got == READ_GOT && r.kind == REPORT_START_FAILED ? r.value : ECHILD;
    if (got == READ_TIME_UP) KillWaiter(w);
    ReleaseWatch(w);
    return -1;
}

SVC_PROGRAM_END ProgramEndOfStatus(int status) {
    if (WIFEXITED(status)) return SVC_PROGRAM_END{SVC_END_EXITED, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return SVC_PROGRAM_END{SVC_END_SIGNALED, WTERMSIG(status)};
    return SVC_PROGRAM_END{SVC_END_LOST, 0};
}

int StartWatchedProgram(const char *program, char *const argv[], WATCHED_PROGRAM *w) {
    return StartUnderWaiter(program, argv, 0, w);
}

int StartDetachedProgram(const char *program, char *const argv[], WATCHED_PROGRAM *w) {
    return StartUnderWaiter(program, argv, 1, w);
}

void LeaveWatchedProgram(WATCHED_PROGRAM *w) {
    ReleaseWatch(w);
}

int AwaitWatchedProgram(WATCHED_PROGRAM *w, uint32_t timeoutMs, int *status) {
    WAITER_REPORT r;
    int got = ReadReport(w->reportFd, MonotonicMs() + timeoutMs, &r);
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
