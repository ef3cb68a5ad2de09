// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * start_zeph.h - the pieces of START_ZEPH: completion of the request, the
 * comparison with a running configuration and the start of the node.
 */
#ifndef ZEPH_START_ZEPH_H
#define ZEPH_START_ZEPH_H

#include <stddef.h>
#include <stdint.h>

#include "api/ZEPHAPI.h"
#include "base/block_fields.h"
#include "verbs/launch.h"
#include "verbs/stop_notice.h"
#include "verbs/verb_status.h"

/* Domain-name suffix for a request that leaves it empty. The .invalid
   top-level domain is reserved and never resolves, so a node left on the
   default cannot send lookups to somebody else's domain. */
#define ZEPH_DEFAULT_SNA_SUFFIX "zeph.invalid"

/* Fixed waits of the start branch, the start verb's own timing as its
   callers know it: the first status query 5 s after the start command,
   then one every 5 s, and the verb returns 10 s after the node reported
   itself active (so a START_ZEPH that starts the node takes 15 s or more). */
#define ZEPH_START_SETTLE_MS 5000u   /* start command to first status query */
#define ZEPH_POLL_INTERVAL_MS 5000u  /* between status queries */
#define ZEPH_ACTIVE_SETTLE_MS 10000u /* after the node reported itself active */

/* Most time spent sleeping between status queries; past it the start
   fails instead of waiting for ever on a node that never comes up. */
#define ZEPH_POLL_LIMIT_MS (5u * 60u * 1000u)

/* Longest wait for the lock of the configuration directory, which another
   process's START_ZEPH holds through its start branch: longer than that
   branch can take (the setup tool's bound, the wait after the start
   command and the poll's bound), with a minute to spare for ending an
   overrunning tool and for the queries themselves. Past it the verb fails
   with SRC_CONFIG_FAILED. */
#define ZEPH_START_LOCK_WAIT_MS                                                                    \
    (QVSETUP_WAIT_LIMIT_MS + ZEPH_START_SETTLE_MS + ZEPH_POLL_LIMIT_MS + 60u * 1000u)

/* Checks the name, fills its wildcards and defaults alias, suffix and
   timers in the block. VERB_OK when done; VERB_FAILED with the failure in
   the block's return codes. */
VERB_STATUS CompleteStartRequest(START_ZEPH *vcbP);

/* Compares the request with the running configuration activeConfig (its
   response file in configPath) and takes over every running value that
   differs. */
void CompareRunningConfig(START_ZEPH *vcbP, const char *configPath, const char *activeConfig);

/* Runs the setup tool on the rewritten responseFile (ZEPH.RSP), starts
   the node with it and polls until the node is active. VERB_OK when it is
   (the caller then makes the last fixed wait, and confirms), stopNotice
   the stop notice as it stood before the start; VERB_FAILED with the
   failure in the block. */
VERB_STATUS StartNodeWithConfig(START_ZEPH *vcbP, const char *responseFile,
                                char stopNotice[STOP_NOTICE_MAX]);

/* After the last fixed wait: the node asked once more. VERB_OK when it is
   still active and no STOP_ZEPH came since stopNotice was read; else
   VERB_FAILED with PRC_ZEPH_FAILURE and SRC_CONFIG_FAILED in the block
   (the node is left as it is). */
VERB_STATUS ConfirmNodeActive(START_ZEPH *vcbP, const char stopNotice[STOP_NOTICE_MAX]);

#endif /* ZEPH_START_ZEPH_H */
