// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * program_start.h - the one way the library starts a program (setup tool, node
 * start, node stop), used by the program and session services.
 *
 * A program is never the caller's child: a small waiter process of the
 * library's own starts it, waits for it with SIGCHLD at its default and
 * reports its start (or why it failed) and its wait status on a pipe. So
 * the caller's SIGCHLD handling (ignored, or a handler that reaps every
 * child) cannot take the status away, and every wait is a poll on a
 * descriptor with the deadline as its timeout.
 *
 * Only the program gets the clean start: every signal at its default
 * disposition (SIGTTOU ignored, so that its output is never stopped by the
 * terminal; a detached program has no terminal and keeps even that at its
 * default), an empty signal mask, stdin from /dev/null, stdout and stderr
 * on the caller's stderr when the caller has one that its own exec would
 * pass on (open, not close-on-exec: never one of the library's
 * descriptors), else on /dev/null, no other descriptor. The waiter keeps the
 * caller's dispositions and blocks every signal it can, so a Ctrl-C or a
 * hangup meant for the caller does not take it away; it holds no
 * descriptor of the caller's but stderr (the directory lock is not among
 * them), and when its caller dies (the control socket's far end closes, or
 * the parent-death signal) it ends the program's process group and exits.
 */
#ifndef ZEPH_PROGRAM_START_H
#define ZEPH_PROGRAM_START_H

#include <stddef.h>
#include <stdint.h>

#include "services/services.h"

/* A program being watched by its waiter. New members go at the end. */
typedef struct watched_program {
    int waiterFd;       /* pidfd of the waiter process; -1 when none (where the
                           kernel has no pidfds the waiter is a grandchild,
                           reparented away, and nobody's child of ours) */
    int reportFd;       /* read end: the waiter's reports (non-blocking) */
    int controlFd;      /* write end: asks the waiter to end the program */
    int pid;            /* the program's process id (not a child of ours) */
    int startErrno;     /* why a start failed: the exec's errno (ENOENT for a
                           program not found along PATH), or the fork's; 0 */
    uint64_t startedMs; /* base/monotonic_ms.h time of the start */
} WATCHED_PROGRAM;

/* Results of AwaitWatchedProgram. */
#define SPAWN_ENDED                                                                                \
    0                   /* the program ended; *status holds its wait status                        \
                           (WIFEXITED / WEXITSTATUS, WIFSIGNALED / WTERMSIG) */
#define SPAWN_RUNNING 1 /* still running when the time was up */
#define SPAWN_LOST 2    /* the waiter went away without a report */

/* How long a program that is asked to end gets after SIGTERM, before its
   process group gets SIGKILL. The group gets SIGKILL whatever became of
   the program itself: a helper of it that ignores SIGTERM is ended too. */
#define SPAWN_END_GRACE_MS 2000u

/* How a wait status came to be: SVC_END_EXITED with the exit status,
   SVC_END_SIGNALED with the signal's number, else SVC_END_LOST. */
SVC_PROGRAM_END ProgramEndOfStatus(int status);

/* Finds program along PATH (a name with '/' is taken as it is; empty
   entries of PATH name no directory, base/path_list.h); 0 and the path in buf when an executable
   regular file is found. */
int ResolveProgram(const char *program, char *buf, size_t size);

/* Starts program in a process group of its own under a waiter. 0 once the
   program runs (its exec succeeded); -1 when it could not be started
   (w->startErrno tells why). */
int StartWatchedProgram(const char *program, char *const argv[], WATCHED_PROGRAM *w);

/* Waits at most timeoutMs for the program's end. SPAWN_ENDED releases the
   watch (waiter reaped, descriptors closed); so does SPAWN_LOST. */
int AwaitWatchedProgram(WATCHED_PROGRAM *w, uint32_t timeoutMs, int *status);

/* Ends a watched program that has not ended by itself (SIGTERM to its
   group; SIGKILL to the group once the program ended or after
   SPAWN_END_GRACE_MS), waits for it and releases the watch. *status (may
   be NULL) gets its wait status, or -1 if lost. */
void EndWatchedProgram(WATCHED_PROGRAM *w, int *status);

/* Forgets a watch without waiting: closes its descriptors. */
void DropWatchedProgram(WATCHED_PROGRAM *w);

/* Starts program in a session of its own, watched: AwaitWatchedProgram
   learns its end, but the caller's going, or LeaveWatchedProgram, leaves
   it running; the program is nobody's child of ours, so no zombie is
   left. 0 once its exec succeeded; -1 when it could not be started
   (w->startErrno tells why). */
int StartDetachedProgram(const char *program, char *const argv[], WATCHED_PROGRAM *w);
/* Releases a watch without ending a detached program (a watched one in
   the caller's session is ended by its waiter). */
void LeaveWatchedProgram(WATCHED_PROGRAM *w);

/* The environment of a program (program_env.cpp): the caller's entries
   (the strings are the caller's, not copied), less a trace variable that
   names a descriptor above 2. An array to free(), or NULL when there is
   no memory for it. */
char **MakeProgramEnvironment(void);

/* Every watch the process holds, by its descriptors (svc_program_watches.cpp):
   a child forked without exec gets a copy of each, which would keep a
   waiter from seeing its caller go (and so its program from ending with
   the caller); the child closes them all. Noted once a program runs,
   forgotten when its watch is released. */
void NoteWatch(const WATCHED_PROGRAM *w);
void ForgetWatch(const WATCHED_PROGRAM *w);

#endif /* ZEPH_PROGRAM_START_H */
