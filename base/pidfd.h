// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * pidfd.h - process descriptors, straight to the kernel: a pidfd names one
 * process for as long as it is open, so a signal or a wait through it can
 * never reach another process that was given the same pid.
 *
 * pidfd_open and pidfd_send_signal need Linux 5.3, waitid(P_PIDFD) 5.4.
 * On an older kernel the calls fail (ENOSYS, EINVAL) and the caller falls
 * back on something else.
 */
#ifndef ZEPH_BASE_PIDFD_H
#define ZEPH_BASE_PIDFD_H

/* A pidfd (close-on-exec) of process pid; -1 and errno when none. */
int PidfdOpen(int pid);

/* Sends sig to the process of pidfd. 0, or -1 and errno. */
int PidfdSendSignal(int pidfd, int sig);

/* waitid(P_PIDFD) for the end of the process of pidfd (a child of ours),
   with extra options (WNOHANG); resumes after EINTR. 0 when it was reaped
   or, with WNOHANG, still runs; -1 and errno (ECHILD when it is nobody's
   child of ours or was reaped already, EINVAL on a kernel without
   P_PIDFD). */
int PidfdWaitExited(int pidfd, int options);

#endif /* ZEPH_BASE_PIDFD_H */
