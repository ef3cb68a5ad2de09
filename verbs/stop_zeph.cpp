// STOP_ZEPH: runs the node's stop command "QVSTOP ABNORMAL" and waits for
// it, at most QVSTOP_WAIT_LIMIT_MS. Its result is ignored: the verb always
// reports 0 and 0.
#include "node/services.h"
#include "verbs/verbs.h"
#include "verbs/verb_trace.h"

void ProcessStopZEPH(STOP_ZEPH *) {
    char program[] = "QVSTOP";
    char option[] = "ABNORMAL";
    char *argv[] = {program, option, nullptr};
    const ZEPH_SERVICES *svc = GetServices();
    int64_t started = TraceProgramStart(argv);
    int status = svc->run_program(svc->context, program, argv, QVSTOP_WAIT_LIMIT_MS);
    TraceProgramEnd(program, status, status >= 0, started);
}
