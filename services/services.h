// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * services.h - every service of the node and of the host operating system
 * that the library uses, reached through one record of function pointers.
 *
 * The record has a real default (the node's imported entries and POSIX);
 * tests install a record of their own to fake the node or to inject faults.
 * Nothing in the library calls the node or the operating system directly.
 */
#ifndef ZEPH_SERVICES_H
#define ZEPH_SERVICES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "node/QVKAPI.h"

/* Termination notice that the host puts on the queue when a child ends. */
typedef struct queuedata {
    uint16_t sid; /* session that ended */
    uint16_t rc;  /* result of the program that ran in it */
} QUEUEDATA;
static_assert(sizeof(QUEUEDATA) == 4, "QUEUEDATA is 4 bytes");

/* How a program that the program services ran came to its end, for the
   verbs' account of it; the members' own results stay as they are. */
typedef enum svc_end_kind {
    SVC_END_EXITED = 0,      /* it exited: value is its exit status */
    SVC_END_SIGNALED = 1,    /* a signal ended it: value is the signal's number */
    SVC_END_NOT_STARTED = 2, /* it could not be started: value is the errno */
    SVC_END_PAST_BOUND = 3,  /* it ran past its wait bound and was ended */
    SVC_END_LOST = 4,        /* its end could not be learned */
} SVC_END_KIND;

typedef struct svc_program_end {
    int32_t kind; /* SVC_END_KIND */
    int32_t value;
} SVC_PROGRAM_END;
static_assert(sizeof(SVC_PROGRAM_END) == 8, "SVC_PROGRAM_END is 8 bytes");

/* start_session results that mean "started": the host's start of a child
   session reports 0, or 457 when the child was started in the background
   (which the setup tool's launch asks for), and both are success. The
   default service reports 0. */
#define SVC_SESSION_STARTED 0
#define SVC_SESSION_STARTED_BACKGROUND 457

/* read_queue result when the wait reached its time limit: 640, the host
   queue services' time-out code, apart from the small codes (1, 2, ...) of
   the default service's other failures, so that a caller or a test can
   tell a time-out. The setup tool's launch ends the tool after any failed
   read, a time-out or another. */
#define SVC_QUEUE_TIMEOUT 640

/* find_on_path results. */
#define SVC_PATH_FOUND 0
#define SVC_PATH_NOT_FOUND 1
/* An entry of the list could not be joined with the file name in the
   buffer: the search stops there rather than pass over it to a later one. */
#define SVC_PATH_TOO_LONG 2

/* The trace's targets (trace/trace.h): the files it opens sit at this
   number or above, never where a variable names a descriptor (2, 3 to 9);
   a line waits at most this long for a descriptor to take it. */
#define TRACE_OWN_FD_MIN 10
#define TRACE_WRITE_WAIT_MS 200u

/* Layout of the record; raised whenever a member is added, removed or
   changes its arguments. */
#define ZEPH_SERVICES_VERSION 6u

typedef struct zeph_services {
    /* sizeof(ZEPH_SERVICES) and ZEPH_SERVICES_VERSION as the code that
       filled the record was built with: SetServices refuses a record of
       another layout. */
    uint32_t size;
    uint32_t version;
    /* Passed as the first argument of every member below, untouched: the
       state of the one who filled the record (a test's fake keeps its
       own there instead of in globals). NULL in the default record. */
    void *context;

    /* --- the node (imported from libqvnode.so by default) --- */
    void (*appc)(void *context, void *vcb);
    uint32_t (*query_services)(void *context, uint32_t service, uint32_t level, QVKKERNELQSERV *rec,
                               uint32_t *count);
    uint32_t (*query_status)(void *context, uint32_t selector, uint32_t *status, char *name);

    /* --- path search and whole-file read (profile) --- */
    /* Finds fileName in the ':'-separated directories of the environment
       variable envVar; writes the full path. SVC_PATH_FOUND,
       SVC_PATH_NOT_FOUND, or SVC_PATH_TOO_LONG. */
    int (*find_on_path)(void *context, const char *envVar, const char *fileName, char *path,
                        size_t pathSize);
    /* Reads a whole file of at most maxSize bytes into a zero-filled buffer
       of its size + 1 bytes; a larger file fails before anything is read.
       0 on success; the caller frees *data with release_buffer. */
    int (*read_whole_file)(void *context, const char *path, size_t maxSize, char **data,
                           size_t *size);
    void (*release_buffer)(void *context, char *data);

    /* --- buffered text files (response files) --- */
    /* Text streams as the node's files expect them: on reading a CR LF
       reaches the caller as one '\n'; on writing each '\n' becomes CR LF.
       open_read opens only a regular file, and never through a symbolic
       link at the last component of path. */
    FILE *(*open_read)(void *context, const char *path);
    /* Hands out the next line where the stream holds it: at most
       maxLength characters, up to and including the first '\n'. *length
       receives their number. A NUL ends the text handed out (the line then
       comes without its '\n'). The text stays valid, and the caller may
       change it, until the next call on f. NULL when nothing could be read. */
    const char *(*read_line)(void *context, FILE *f, size_t maxLength, size_t *length);
    int (*stream_eof)(void *context, FILE *f);
    int (*stream_error)(void *context, FILE *f);
    /* The permission bits of the file open in f; 0 ok. */
    int (*stream_mode)(void *context, FILE *f, uint32_t *mode);
    /* Creates and opens a new file dir/prefixXXXXXX in one step, with the
       permission bits mode under the umask; writes its path. NULL on
       failure. */
    FILE *(*create_temp)(void *context, const char *dir, const char *prefix, uint32_t mode,
                         char *path, size_t pathSize);
    /* Writes one line: length characters of text, which hold no '\n', and
       a line end. Negative on failure. */
    int (*write_line)(void *context, const char *text, size_t length, FILE *f);
    /* Flushes the stream's buffers and the file's content to disk; 0 ok. */
    int (*flush_to_disk)(void *context, FILE *f);
    /* Closes a stream; 0 ok. */
    int (*close_stream)(void *context, FILE *f);
    /* Replaces dst by src in one atomic step (same directory); 0 ok. */
    int (*replace_file)(void *context, const char *src, const char *dst);
    int (*remove_file)(void *context, const char *path);

    /* --- cross-process lock of a directory --- */
    /* Takes the exclusive lock of directory dir that every process locking
       it shares, waiting at most timeoutMs; creates nothing in it. 0 and
       the lock's handle; nonzero when the lock could not be had. The lock
       taken is the one of the directory that dir names once it is had (a
       directory replaced at dir meanwhile is not the one locked). */
    int (*lock_directory)(void *context, const char *dir, uint32_t timeoutMs, uintptr_t *lock);
    /* Releases the lock: 0 when dir still named the locked directory;
       nonzero when the directory was replaced at its path (renamed away,
       another made there) while it was held. */
    int (*unlock_directory)(void *context, uintptr_t lock);

    /* --- programs --- */
    /* Runs program (found along PATH) with argv, never through a shell,
       and waits for it at most timeoutMs (past it the program is ended);
       its exit status, or -1 if it could not run, was ended by a signal
       or had to be ended. *end (may be NULL) gets which of these it was. */
    int (*run_program)(void *context, const char *program, char *const argv[], uint32_t timeoutMs,
                       SVC_PROGRAM_END *end);
    /* Starts program with argv in a session of its own and does not wait
       for it; 0 when started (else -1 and errno). The default record
       keeps watching the program it started last, for await_detached. */
    int (*start_detached)(void *context, const char *program, char *const argv[]);
    void (*sleep_ms)(void *context, uint32_t ms);
    /* Process descriptors (base/pidfd.h), through which the program
       services wait for their waiters. open_pidfd: a descriptor of pid, or
       -1 and errno. wait_pidfd: waitid(P_PIDFD, WEXITED | options), 0 or -1
       and errno. Where the kernel has neither (ENOSYS, EINVAL), programs
       still start and are waited for, by other means. */
    int (*open_pidfd)(void *context, int pid);
    int (*wait_pidfd)(void *context, int pidfd, int options);

    /* --- child sessions and their termination queue --- */
    int (*create_queue)(void *context, const char *name, uint32_t flags, uintptr_t *queue);
    int (*close_queue)(void *context, uintptr_t queue);
    /* Starts program as a child whose end is reported on termQueue.
       SVC_SESSION_STARTED or SVC_SESSION_STARTED_BACKGROUND on success. */
    int (*start_session)(void *context, const char *program, char *const argv[],
                         const char *termQueue, uint32_t *sid, uint32_t *pid);
    /* Ends a session that has not ended by itself. */
    int (*end_session)(void *context, uint32_t sid);
    /* Reads the first element, waiting at most timeoutMs; 0 and the
       element's data and length, SVC_QUEUE_TIMEOUT or another code. On 0,
       *end (may be NULL) gets how the program of the notice's session
       ended (the notice's rc folds a signal into a result of its own). */
    int (*read_queue)(void *context, uintptr_t queue, uint32_t timeoutMs, void **data,
                      uint32_t *length, SVC_PROGRAM_END *end);
    void (*release_element)(void *context, void *data);

    /* --- resolver --- */
    int (*get_host_name)(void *context, char *name, size_t size);
    /* The IPv4 addresses of name, network byte order, in the resolver's
       order: at most maxAddrs of them into addrs, their number in *count.
       0 when there is at least one; else nonzero, with errno 0 when the
       name has no IPv4 address, or the system's errno when the lookup
       itself failed (EMFILE, ENOMEM, ...). */
    int (*resolve_ipv4)(void *context, const char *name, uint32_t *addrs, size_t maxAddrs,
                        size_t *count);

    /* --- the trace's writer (trace/trace.h) --- */
    /* The values of count environment variables, looked up in one pass
       over the environment (each verb reads the trace's two): values[i]
       gets the value of names[i], NULL when it is unset. */
    void (*read_env)(void *context, const char *const *names, const char **values, size_t count);
    /* Opens path to append to it: created with mode 0600 when missing; a
       regular file of the effective user only, looked at before the open
       (a FIFO or a device is never opened), never through a symbolic link
       at its last component; the open never blocks. The descriptor (close
       on exec, TRACE_OWN_FD_MIN or above), or -1 with errno set. */
    int (*open_append)(void *context, const char *path);
    /* Writes one line, its '\n' at the end, in one write: waits at most
       TRACE_WRITE_WAIT_MS for a descriptor to take it, never raises
       SIGPIPE. size when it went out whole; -1 with errno otherwise
       (EAGAIN: the target took nothing in time; EPIPE: no reader), and
       then the target holds nothing of it, or a fragment ended by '\n'. */
    long (*write_fd)(void *context, int fd, const void *data, size_t size);
    void (*close_fd)(void *context, int fd);
    /* Microseconds of UTC since the epoch and of the monotonic clock. */
    void (*read_clock)(void *context, int64_t *utcMicros, int64_t *monotonicMicros);
    int (*get_pid)(void *context);
    /* Nonzero when fd is open for writing. */
    int (*fd_writable)(void *context, int fd);

    /* --- the program start_detached started last --- */
    /* Waits at most timeoutMs for its end: SVC_DETACHED_ENDED and *end
       (may be NULL; the watch is then over), SVC_DETACHED_RUNNING, or, at
       once, SVC_DETACHED_UNWATCHED when no program is watched (none
       started, its end already reported or lost, or a start_detached of
       another record). */
    int (*await_detached)(void *context, uint32_t timeoutMs, SVC_PROGRAM_END *end);
    /* Stops watching it; it runs on. */
    void (*leave_detached)(void *context);
} ZEPH_SERVICES;

#define SVC_DETACHED_ENDED 0
#define SVC_DETACHED_RUNNING 1
#define SVC_DETACHED_UNWATCHED 2

/* The record in use. */
const ZEPH_SERVICES *GetServices(void);
/* Installs a record (NULL: back to the default). Tests only. 0 installed;
   SVC_RECORD_REFUSED, and the record in use stays, when its size or
   version is not this build's. */
int SetServices(const ZEPH_SERVICES *services);
#define SVC_RECORD_REFUSED 1
/* The default record: the node's entries and POSIX. */
const ZEPH_SERVICES *GetDefaultServices(void);

/* The routines behind the default members, one file each under services/
   (the trace's under trace/). They take no context: the default record
   passes its calls on to them. */
void NodeAppc(void *vcb);
uint32_t NodeQueryServices(uint32_t service, uint32_t level, QVKKERNELQSERV *rec, uint32_t *count);
uint32_t NodeQueryStatus(uint32_t selector, uint32_t *status, char *name);

int PosixFindOnPath(const char *envVar, const char *fileName, char *path, size_t pathSize);
int PosixReadWholeFile(const char *path, size_t maxSize, char **data, size_t *size);
void PosixReleaseBuffer(char *data);

FILE *PosixOpenRead(const char *path);
const char *PosixReadLineInPlace(FILE *f, size_t maxLength, size_t *length);
/* The same copied into buf (at most size-1 characters and a NUL). */
char *PosixReadLine(char *buf, int size, FILE *f);
int PosixStreamEof(FILE *f);
int PosixStreamError(FILE *f);
int PosixStreamMode(FILE *f, uint32_t *mode);
FILE *PosixCreateTemp(const char *dir, const char *prefix, uint32_t mode, char *path,
                      size_t pathSize);
int PosixWriteLine(const char *text, size_t length, FILE *f);
/* Writes a string, each '\n' as a line end. */
int PosixWriteText(const char *s, FILE *f);
int PosixFlushToDisk(FILE *f);
int PosixCloseStream(FILE *f);
int PosixReplaceFile(const char *src, const char *dst);
int PosixRemoveFile(const char *path);

int PosixLockDirectory(const char *dir, uint32_t timeoutMs, uintptr_t *lock);
int PosixUnlockDirectory(uintptr_t lock);

int PosixRunProgram(const char *program, char *const argv[], uint32_t timeoutMs,
                    SVC_PROGRAM_END *end);
int PosixStartDetached(const char *program, char *const argv[]);
int PosixAwaitDetached(uint32_t timeoutMs, SVC_PROGRAM_END *end);
void PosixLeaveDetached(void);
void PosixSleepMs(uint32_t ms);
int PosixOpenPidfd(int pid);
int PosixWaitPidfd(int pidfd, int options);

int PosixCreateQueue(const char *name, uint32_t flags, uintptr_t *queue);
int PosixCloseQueue(uintptr_t queue);
int PosixStartSession(const char *program, char *const argv[], const char *termQueue, uint32_t *sid,
                      uint32_t *pid);
int PosixEndSession(uint32_t sid);
int PosixReadQueue(uintptr_t queue, uint32_t timeoutMs, void **data, uint32_t *length,
                   SVC_PROGRAM_END *end);
void PosixReleaseElement(void *data);

int PosixGetHostName(char *name, size_t size);
int PosixResolveIpv4(const char *name, uint32_t *addrs, size_t maxAddrs, size_t *count);

void PosixReadEnv(const char *const *names, const char **values, size_t count);
int PosixOpenAppend(const char *path);
long PosixWriteFd(int fd, const void *data, size_t size);
void PosixCloseFd(int fd);
void PosixReadClock(int64_t *utcMicros, int64_t *monotonicMicros);
int PosixGetPid(void);
int PosixFdWritable(int fd);

#endif /* ZEPH_SERVICES_H */
