// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Setup tool launch: QVSETUP.EXE runs on ZEPH.RSP as a child session whose
// end is reported on a queue of this process; its result comes back.
#include <errno.h>
#include <string.h>

#include "config/config.h"
#include "verbs/launch.h"
#include "services/services.h"
#include "verbs/verb_trace.h"

// Waits for the session's termination notice and returns its rc, or
// QVSETUP_LAUNCH_FAILED; *end gets how the tool ended. A session whose end
// was not reported (wait bound reached, queue unreadable) is ended here.
static uint16_t AwaitSetupResult(const ZEPH_SERVICES *svc, uintptr_t queue, uint32_t sid,
                                 SVC_PROGRAM_END *end) {
    void *data = nullptr;
    uint32_t length = 0;
    SVC_PROGRAM_END seen = {-1, 0};
    int rc = svc->read_queue(svc->context, queue, QVSETUP_WAIT_LIMIT_MS, &data, &length, &seen);
    if (rc != 0) {
        *end = SVC_PROGRAM_END{rc == SVC_QUEUE_TIMEOUT ? SVC_END_PAST_BOUND : SVC_END_LOST, 0};
        (void)svc->end_session(svc->context, sid);
        return QVSETUP_LAUNCH_FAILED;
    }
    uint16_t result = QVSETUP_LAUNCH_FAILED;
    *end = SVC_PROGRAM_END{SVC_END_LOST, 0};
    if (data != nullptr && length >= sizeof(QUEUEDATA)) {
        QUEUEDATA notice;
        memcpy(&notice, data, sizeof notice);
        if ((uint32_t)notice.sid == sid) {
            result = notice.rc;
            // A queue that cannot say more: the notice's rc as an exit.
            *end = seen.kind >= 0 ? seen : SVC_PROGRAM_END{SVC_END_EXITED, notice.rc};
        }
    }
    if (data != nullptr) svc->release_element(svc->context, data);
    return result;
}

// The failure of a tool that did not exit by itself, in its own words.
static const char *SetupEndMessage(int32_t kind) {
    switch (kind) {
    case SVC_END_SIGNALED:
        return "the setup tool was ended by a signal";
    case SVC_END_NOT_STARTED:
        return "the setup tool could not be started (is it on PATH and executable?)";
    case SVC_END_PAST_BOUND:
        return "the setup tool did not end within its wait bound and was ended";
    default:
        return "the setup tool's end could not be learned (its queue could not be read, or "
               "its end notice was unusable)";
    }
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
    SVC_PROGRAM_END end = {SVC_END_NOT_STARTED, errno};
    if (started == SVC_SESSION_STARTED || started == SVC_SESSION_STARTED_BACKGROUND)
        result = AwaitSetupResult(svc, queue, sid, &end);
    TraceProgramEnd(program, &end, startedAt);
    if (end.kind != SVC_END_EXITED) TraceProgramFailure(SetupEndMessage(end.kind), program, &end);
    (void)svc->close_queue(svc->context, queue);
    return result;
}
