// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// STOP_ZEPH: runs the node's stop command "QVSTOP ABNORMAL" and waits for
// it, at most QVSTOP_WAIT_LIMIT_MS. Its result is ignored: the verb always
// reports 0 and 0. Then it leaves its stop notice (verbs/stop_notice.h).
#include "services/services.h"
#include "verbs/verbs.h"
#include "verbs/stop_notice.h"
#include "verbs/verb_trace.h"

void ProcessStopZEPH(STOP_ZEPH *) {
    char program[] = "QVSTOP";
    char option[] = "ABNORMAL";
    char *argv[] = {program, option, nullptr};
    const ZEPH_SERVICES *svc = GetServices();
    int64_t started = TraceProgramStart(argv);
    SVC_PROGRAM_END end = {-1, 0};
    int status = svc->run_program(svc->context, program, argv, QVSTOP_WAIT_LIMIT_MS, &end);
    // A record that cannot say more: the result as an exit, or lost.
    if (end.kind < 0)
        end = status >= 0 ? SVC_PROGRAM_END{SVC_END_EXITED, status}
                          : SVC_PROGRAM_END{SVC_END_LOST, 0};
    TraceProgramEnd(program, &end, started);
    // For a start of the same node that waits for it to come up.
    PostStopNotice();
}
