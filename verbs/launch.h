/*
 * launch.h - the node's setup tool launch.
 */
#ifndef ZEPH_LAUNCH_H
#define ZEPH_LAUNCH_H

#include <stdint.h>

/* Runs QVSETUP.EXE /R outputFileName /Q and returns its result, or 2. */
uint16_t LaunchQVSETUP(void);

#endif /* ZEPH_LAUNCH_H */
