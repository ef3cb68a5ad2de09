// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH: completes the request in the caller's block, asks the profile
// for the configuration directory and the node for its configurations,
// then either compares the request with the running configuration or
// brings the node up with ZEPH.RSP. Every outcome is reported in the block.
//
// From the node's answer to the end of the status poll the configuration
// directory is locked against every other process's START_ZEPH: a second
// caller waits, then finds the node running and takes the comparison
// branch, and ZEPH.RSP is never replaced under a node that runs it. The
// profile is read first, since the lock is on the directory it names;
// both failures give the same codes, so the order does not show.
#include <errno.h>
#include <string.h>

#include "base/block_fields.h"
#include "verbs/verbs.h"
#include "config/config.h"
#include "services/services.h"
#include "verbs/start_plan.h"
#include "verbs/start_zeph.h"
#include "trace/trace.h"

// The lock's failure event: the directory and why.
static void TraceLockFailure(const char *configPath, int err) {
    TraceFailureAbout(err == EWOULDBLOCK
                          ? "another process held the configuration directory's lock past the wait"
                          : "the configuration directory cannot be opened and locked",
                      "file", configPath, err);
}

void ProcessStartZEPH(START_ZEPH *vcbP) {
    const ZEPH_SERVICES *svc = GetServices();
    // The steps work on the plan's copy of the block; it goes back whole.
    START_PLAN plan;
    if (BeginStartPlan(vcbP, &plan) != VERB_OK) {
        memcpy(vcbP, &plan.outcome, sizeof plan.outcome);
        return;
    }
    uintptr_t lock = 0;
    errno = 0;
    if (svc->lock_directory(svc->context, plan.configPath, ZEPH_START_LOCK_WAIT_MS, &lock) != 0) {
        TraceLockFailure(plan.configPath, errno);
        SetReturnCodes(&plan.outcome, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        memcpy(vcbP, &plan.outcome, sizeof plan.outcome);
        return;
    }
    bool settle = false;
    if (ChooseStartBranch(&plan) == VERB_OK && plan.branch == START_BRANCH_START &&
        RewriteForStart(&plan, plan.configPath) == VERB_OK)
        settle = StartNodeWithConfig(&plan.outcome, plan.rewrite.outputFileName) == VERB_OK;
    // A directory replaced at its path while locked was not the one every
    // step worked on: what the verb did cannot be reported as done.
    if (svc->unlock_directory(svc->context, lock) != 0 && plan.outcome.primary_rc == PRC_OK) {
        TraceFailureAbout("the configuration directory was replaced at its path while START_ZEPH "
                          "held its lock",
                          "file", plan.configPath, 0);
        SetReturnCodes(&plan.outcome, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        settle = false;
    }
    memcpy(vcbP, &plan.outcome, sizeof plan.outcome);
    // The node is active: the last fixed wait needs no lock.
    if (settle) svc->sleep_ms(svc->context, ZEPH_ACTIVE_SETTLE_MS);
}
