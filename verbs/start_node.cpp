// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Start branch of START_ZEPH: the node runs no configuration. The default
// configuration has been rewritten into ZEPH.RSP (verbs/start_plan.h); the
// setup tool runs on it, the node is started with it, and the verb polls
// until the node is active (the caller makes the last fixed wait, after
// its lock is released).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "config/config.h"
#include "verbs/launch.h"
#include "node/services.h"
#include "verbs/start_zeph.h"
#include "verbs/verb_trace.h"

// Results of the setup tool that count as success (verbs/launch.h).
static const uint32_t okQvsetupRcs[] = {QVSETUP_RC_OK, QVSETUP_RC_OK_4, QVSETUP_RC_OK_65108};

static bool IsSetupSuccess(uint16_t qvsetupRc) {
    for (uint32_t ok : okQvsetupRcs)
        if ((uint32_t)qvsetupRc == ok) return true;
    return false;
}

// QVSTART with the response file as its one argument, in a session of its
// own and not waited for. Started directly, so no character of the path
// can change what runs. 0 when it runs; whether it brings the node up is
// not looked at: the poll tells.
static int IssueNodeStart(const ZEPH_SERVICES *svc, const char *responseFile) {
    char program[] = "QVSTART";
    char path[RSP_PATH_SIZE];
    memcpy(path, responseFile, sizeof path);
    path[sizeof path - 1] = '\0';
    char *argv[] = {program, path, nullptr};
    (void)TraceProgramStart(argv);
    errno = 0;
    int rc = svc->start_detached(svc->context, program, argv);
    if (rc != 0) {
        SVC_PROGRAM_END end = {SVC_END_NOT_STARTED, errno};
        TraceProgramFailure("the node's start program could not be run (is it on PATH and "
                            "executable?)",
                            program, &end);
    }
    return rc;
}

// "node_call" of a status query: its result and the status reported.
static void TraceStatusQuery(uint32_t rc, uint32_t status) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "node_call");
    TraceStr(&ev, "call", "QvkQueryStatus");
    TraceInt(&ev, "rc", rc);
    TraceInt(&ev, "status", status);
    TraceEmit(&ev);
}

// Queries the node's status until it reports itself active. True when
// active; false when a query fails or the poll's sleeps reached their bound.
static bool AwaitNodeActive(const ZEPH_SERVICES *svc) {
    uint32_t slept = 0;
    for (;;) {
        uint32_t status = 0;
        char name[9];
        memset(name, 0, sizeof name);
        uint32_t rc = svc->query_status(svc->context, QVK_STATUS_NODE, &status, name);
        TraceStatusQuery(rc, status);
        if (rc != QVK_RC_OK && rc != QVK_RC_STATUS_PENDING && rc != QVK_RC_STATUS_BUSY) {
            TraceFailure("the node's status query failed while the node was starting", 0);
            return false;
        }
        if (status == QVK_STATUS_ACTIVE) return true;
        if (slept + ZEPH_POLL_INTERVAL_MS > ZEPH_POLL_LIMIT_MS) {
            TraceFailure("the node did not report itself active within 300 s of its start", 0);
            return false;
        }
        svc->sleep_ms(svc->context, ZEPH_POLL_INTERVAL_MS);
        slept += ZEPH_POLL_INTERVAL_MS;
    }
}

VERB_STATUS StartNodeWithConfig(START_ZEPH *vcbP, const char *responseFile) {
    const ZEPH_SERVICES *svc = GetServices();
    uint16_t setupRc = LaunchQVSETUP(responseFile);
    if (!IsSetupSuccess(setupRc)) {
        char message[96];
        snprintf(message, sizeof message,
                 "the setup tool did not take the response file (result %u)", (unsigned)setupRc);
        SVC_PROGRAM_END end = {SVC_END_EXITED, setupRc};
        TraceProgramFailure(message, QVSETUP_PROGRAM, &end);
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    // A start program that cannot run (not on PATH, not executable) fails
    // at once: polling a node that nobody starts would only wait.
    if (IssueNodeStart(svc, responseFile) != 0) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    svc->sleep_ms(svc->context, ZEPH_START_SETTLE_MS);
    if (!AwaitNodeActive(svc)) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    return VERB_OK;
}
