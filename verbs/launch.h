/*
 * launch.h - the node's setup tool launch.
 */
#ifndef ZEPH_LAUNCH_H
#define ZEPH_LAUNCH_H

#include <stdint.h>

/* The setup tool, found along PATH, and the queue its end is reported on. */
#define QVSETUP_PROGRAM "QVSETUP.EXE"
#define QVSETUP_QUEUE_NAME "\\QUEUES\\MORVA.QUE"

/* Result of a launch that failed: the tool could not be started, was ended
   by a signal or past the wait bound, or its notice was unusable. */
#define QVSETUP_LAUNCH_FAILED 2u

/* Longest wait for the tool's end; past it the tool is ended. */
#define QVSETUP_WAIT_LIMIT_MS (10u * 60u * 1000u)

/* Runs QVSETUP.EXE /R responseFile /Q (the rewrite's ZEPH.RSP, at most
   260 characters), waits for its end and returns its result, or
   QVSETUP_LAUNCH_FAILED. The queue and the notice are released before it
   returns, so the next launch in the process can use the name. */
uint16_t LaunchQVSETUP(const char *responseFile);

#endif /* ZEPH_LAUNCH_H */
