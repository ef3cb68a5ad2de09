// Setup tool launch: QVSETUP.EXE runs on ZEPH.RSP as a child session whose
// end is reported on a queue of this process; its result comes back.
#include <string.h>

#include "config/config.h"
#include "verbs/launch.h"
#include "node/services.h"

// Waits for the session's termination notice and returns its rc, or
// QVSETUP_LAUNCH_FAILED. A session whose end was not reported (wait bound
// reached, queue unreadable) is ended here.
static uint16_t AwaitSetupResult(const ZEPH_SERVICES *svc, uintptr_t queue, uint32_t sid) {
    void *data = nullptr;
    uint32_t length = 0;
    if (svc->read_queue(svc->context, queue, QVSETUP_WAIT_LIMIT_MS, &data, &length) != 0) {
        (void)svc->end_session(svc->context, sid);
        return QVSETUP_LAUNCH_FAILED;
    }
    uint16_t result = QVSETUP_LAUNCH_FAILED;
    if (data != nullptr && length >= sizeof(QUEUEDATA)) {
        QUEUEDATA notice;
        memcpy(&notice, data, sizeof notice);
        if ((uint32_t)notice.sid == sid) result = notice.rc;
    }
    if (data != nullptr) svc->release_element(svc->context, data);
    return result;
}

uint16_t LaunchQVSETUP(const char *responseFile) {
    const ZEPH_SERVICES *svc = GetServices();
    if (!responseFile) return QVSETUP_LAUNCH_FAILED;
    size_t pathLen = strnlen(responseFile, RSP_PATH_SIZE);
    if (pathLen == RSP_PATH_SIZE) return QVSETUP_LAUNCH_FAILED;

    char queueName[] = QVSETUP_QUEUE_NAME;
    static_assert(sizeof queueName == 18, "queue name is 17 characters");
    uintptr_t queue = 0;
    if (svc->create_queue(svc->context, queueName, 0, &queue) != 0) return QVSETUP_LAUNCH_FAILED;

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
    int started = svc->start_session(svc->context, program, argv, queueName, &sid, &pid);
    uint16_t result = QVSETUP_LAUNCH_FAILED;
    if (started == SVC_SESSION_STARTED || started == SVC_SESSION_STARTED_BACKGROUND)
        result = AwaitSetupResult(svc, queue, sid);
    (void)svc->close_queue(svc->context, queue);
    return result;
}
