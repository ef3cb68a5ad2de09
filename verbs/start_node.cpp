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
#include "services/services.h"
#include "verbs/start_zeph.h"
#include "verbs/stop_notice.h"
#include "verbs/verb_trace.h"

// The node's start program.
#define START_PROGRAM "QVSTART"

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
// for the poll to tell (which also learns how the program ends).
static int IssueNodeStart(const ZEPH_SERVICES *svc, const char *responseFile,
                          int64_t *startedMicros) {
    char program[] = START_PROGRAM;
    char path[RSP_PATH_SIZE];
    memcpy(path, responseFile, sizeof path);
    path[sizeof path - 1] = '\0';
    char *argv[] = {program, path, nullptr};
    *startedMicros = TraceProgramStart(argv);
    svc->leave_detached(svc->context); // a watch left by an earlier start is not this one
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

// Where the poll stands.
enum { POLL_GOES_ON, POLL_ACTIVE, POLL_FAILED };

// What the poll has learnt that can end it before its bound: only what
// shows that the start cannot succeed. A node slow to leave "stopped",
// or a start program that ends well because it handed the node to a
// daemon, changes nothing.
typedef struct start_watch {
    bool programWatched;              // the start program's end is still to be learnt
    bool seenUp;                      // the node reported itself starting or active
    int64_t startedMicros;            // the start program's, for its trace
    char stopNotice[STOP_NOTICE_MAX]; // as it stood before the start
} START_WATCH;

// One status query. A node that reported itself on its way and is back at
// "stopped" was stopped (a STOP_ZEPH, QVSTOP) or died: it will not come
// up by itself.
static int QueryNodeStatus(const ZEPH_SERVICES *svc, START_WATCH *watch) {
    char notice[STOP_NOTICE_MAX];
    ReadStopNotice(notice);
    if (strcmp(notice, watch->stopNotice) != 0) {
        TraceFailure("a STOP_ZEPH of this node came while the start waited for it to come up", 0);
        return POLL_FAILED;
    }
    uint32_t status = 0;
    char name[9];
    memset(name, 0, sizeof name);
    uint32_t rc = svc->query_status(svc->context, QVK_STATUS_NODE, &status, name);
    TraceStatusQuery(rc, status);
    if (rc != QVK_RC_OK && rc != QVK_RC_STATUS_PENDING && rc != QVK_RC_STATUS_BUSY) {
        TraceFailure("the node's status query failed while the node was starting", 0);
        return POLL_FAILED;
    }
    if (status == QVK_STATUS_ACTIVE) return POLL_ACTIVE;
    // Only a plain answer counts: what 37 and 40 say of the status is the
    // node's own.
    if (rc == QVK_RC_OK && status != QVK_STATUS_STOPPED) watch->seenUp = true;
    if (rc == QVK_RC_OK && status == QVK_STATUS_STOPPED && watch->seenUp) {
        TraceFailure("the node went back to stopped after it reported itself starting: it was "
                     "stopped (STOP_ZEPH, QVSTOP) or it ended",
                     0);
        return POLL_FAILED;
    }
    return POLL_GOES_ON;
}

static uint64_t MonotonicMsOf(const ZEPH_SERVICES *svc) {
    int64_t micros = 0;
    svc->read_clock(svc->context, nullptr, &micros);
    return micros > 0 ? (uint64_t)micros / 1000u : 0u;
}

// The wait before the next query, ms long, during which the start
// program's end is taken as it comes. A program that failed (an exit
// status other than 0, a signal) ends the poll: the node it should have
// started is not coming. One that succeeded has handed the node over: the
// node is asked at once (so that a stop soon after is seen as one), and
// the rest of the wait is slept.
static int WaitWatchingStart(const ZEPH_SERVICES *svc, uint32_t ms, START_WATCH *watch) {
    if (watch->programWatched) {
        uint64_t began = MonotonicMsOf(svc);
        SVC_PROGRAM_END end = {SVC_END_LOST, 0};
        int rc = svc->await_detached(svc->context, ms, &end);
        if (rc == SVC_DETACHED_RUNNING) return POLL_GOES_ON;
        watch->programWatched = false;
        if (rc == SVC_DETACHED_ENDED) {
            TraceProgramEnd(START_PROGRAM, &end, watch->startedMicros);
            if (end.kind != SVC_END_EXITED || end.value != 0) {
                TraceProgramFailure("the node's start program failed before the node became active",
                                    START_PROGRAM, &end);
                return POLL_FAILED;
            }
            int polled = QueryNodeStatus(svc, watch);
            if (polled != POLL_GOES_ON) return polled;
            uint64_t waited = MonotonicMsOf(svc) - began;
            ms = waited >= ms ? 0 : ms - (uint32_t)waited;
        }
    }
    if (ms > 0) svc->sleep_ms(svc->context, ms);
    return POLL_GOES_ON;
}

// Waits ZEPH_START_SETTLE_MS after the start, then queries the node's
// status until it reports itself active. True when active; false when a
// query fails, the start cannot succeed (above), or the poll's sleeps
// reached their bound.
static bool AwaitNodeActive(const ZEPH_SERVICES *svc, START_WATCH *started) {
    START_WATCH &watch = *started;
    int state = WaitWatchingStart(svc, ZEPH_START_SETTLE_MS, &watch);
    for (uint32_t slept = 0; state == POLL_GOES_ON; slept += ZEPH_POLL_INTERVAL_MS) {
        state = QueryNodeStatus(svc, &watch);
        if (state != POLL_GOES_ON) break;
        if (slept + ZEPH_POLL_INTERVAL_MS > ZEPH_POLL_LIMIT_MS) {
            TraceFailure("the node did not report itself active within 300 s of its start", 0);
            state = POLL_FAILED;
            break;
        }
        state = WaitWatchingStart(svc, ZEPH_POLL_INTERVAL_MS, &watch);
    }
    svc->leave_detached(svc->context);
    return state == POLL_ACTIVE;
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
    START_WATCH watch = {true, false, 0, ""};
    ReadStopNotice(watch.stopNotice); // a stop from now on is one during this start
    if (IssueNodeStart(svc, responseFile, &watch.startedMicros) != 0) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    if (!AwaitNodeActive(svc, &watch)) {
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    return VERB_OK;
}
