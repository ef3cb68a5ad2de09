// Setup tool launch: QVSETUP.EXE runs on ZEPH.RSP as a child session whose
// end is reported on a queue of this process; its result comes back.
#include <errno.h>
#include <string.h>

#include "config/config.h"
#include "verbs/launch.h"
#include "node/services.h"
#include "verbs/verb_trace.h"

// Waits for the session's termination notice and returns its rc, or
// QVSETUP_LAUNCH_FAILED. A session whose end was not reported (wait bound
// reached, queue unreadable) is ended here.
static uint16_t AwaitSetupResult(const ZEPH_SERVICES *svc, uintptr_t queue, uint32_t sid) {
    void *data = nullptr;
    uint32_t length = 0;
    int rc = svc->read_queue(svc->context, queue, QVSETUP_WAIT_LIMIT_MS, &data, &length);
    if (rc != 0) {
        TraceProgramFailure(rc == SVC_QUEUE_TIMEOUT
                                ? "the setup tool did not end within its wait bound and was ended"
                                : "the setup tool's end could not be read from its queue",
                            QVSETUP_PROGRAM, 0, false, 0);
        (void)svc->end_session(svc->context, sid);
        return QVSETUP_LAUNCH_FAILED;
    }
    uint16_t result = QVSETUP_LAUNCH_FAILED;
    if (data != nullptr && length >= sizeof(QUEUEDATA)) {
        QUEUEDATA notice;
        memcpy(&notice, data, sizeof notice);
        if ((uint32_t)notice.sid == sid) result = notice.rc;
    }
    if (result == QVSETUP_LAUNCH_FAILED && TraceOn())
        TraceProgramFailure("the setup tool did not exit by itself (ended by a signal, or its "
                            "end notice was unusable)",
                            QVSETUP_PROGRAM, 0, false, 0);
    if (data != nullptr) svc->release_element(svc->context, data);
    return result;
}

uint16_t LaunchQVSETUP(const char *responseFile) {
    const ZEPH_SERVICES *svc = GetServices();
    size_t pathLen = responseFile ? strnlen(responseFile, RSP_PATH_SIZE) : RSP_PATH_SIZE;
    if (pathLen == RSP_PATH_SIZE) {
        TraceFailure("the response file's path is longer than 260 characters", 0);
        return QVSETUP_LAUNCH_FAILED;
    }

    char queueName[] = QVSETUP_QUEUE_NAME;
    static_assert(sizeof queueName == 18, "queue name is 17 characters");
    uintptr_t queue = 0;
    errno = 0;
    if (svc->create_queue(svc->context, queueName, 0, &queue) != 0) {
        TraceFailure("the queue for the setup tool's end cannot be made", errno);
        return QVSETUP_LAUNCH_FAILED;
    }

    // "/R", the path and "/Q" travel as three arguments, so the path
    // reaches the tool as it is, blanks and all.
    char program[] = QVSETUP_PROGRAM;
    char optionR[] = "/R";
    char optionQ[] = "/Q";
    char path[RSP_PATH_SIZE];
    memcpy(path, responseFile, pathLen + 1);
    char *argv[] = {program, optionR, path, optionQ, nullptr};

    uint32_t sid = 0;
    uint32_t pid = 0;
    int64_t startedAt = TraceProgramStart(argv);
    errno = 0;
    int started = svc->start_session(svc->context, program, argv, queueName, &sid, &pid);
    uint16_t result = QVSETUP_LAUNCH_FAILED;
    if (started == SVC_SESSION_STARTED || started == SVC_SESSION_STARTED_BACKGROUND) {
        result = AwaitSetupResult(svc, queue, sid);
        TraceProgramEnd(program, result, result != QVSETUP_LAUNCH_FAILED, startedAt);
    } else {
        TraceProgramFailure("the setup tool could not be started (is it on PATH and executable?)",
                            program, 0, false, errno);
    }
    (void)svc->close_queue(svc->context, queue);
    return result;
}
