// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH's steps on a plan of the caller's (verbs/start_plan.h).
#include "verbs/start_plan.h"

#include <string.h>

#include "base/block_fields.h"
#include "services/services.h"
#include "verbs/start_zeph.h"
#include "trace/trace.h"

// "node_call" of the kernel query: its result and, when it answered, the
// configuration names; a failed query is the verb's failure.
static void TraceKernelQuery(uint32_t rc, const NODE_CONFIGS *configs) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "node_call");
    TraceStr(&ev, "call", "QvkQueryServices");
    TraceInt(&ev, "rc", rc);
    // The failed query passes a null configs, so its event carries rc alone and no names.
    if (configs) {
        TraceStr(&ev, "default_config", configs->defaultName);
        TraceStr(&ev, "active_config", configs->activeName);
    }
    TraceEmit(&ev);
    if (rc == QVK_RC_OK) return;
    TRACE_EVENT failure;
    // The failure event repeats rc, so it can be read without the node_call event before it.
    if (!TraceFailureBegin(&failure, "the node's kernel query failed (is the node installed and "
                                     "its state readable?)"))
        return;
    TraceInt(&failure, "rc", rc);
    TraceEmit(&failure);
}

const char *StartBranchName(START_BRANCH branch) {
    switch (branch) {
    case START_BRANCH_START:
        return "start";
    case START_BRANCH_COMPARE:
        return "compare";
    case START_BRANCH_NONE:
        break;
    }
    return nullptr;
}

START_BRANCH StartBranchOfName(const char *name) {
    static const START_BRANCH named[] = {START_BRANCH_START, START_BRANCH_COMPARE};
    for (START_BRANCH b : named)
        if (name && strcmp(name, StartBranchName(b)) == 0) return b;
    return START_BRANCH_NONE;
}

static void TraceBranch(START_BRANCH branch) {
    if (!TraceOn()) return;
    TRACE_EVENT ev;
    TraceBegin(&ev, "branch");
    TraceStr(&ev, "branch", StartBranchName(branch));
    TraceEmit(&ev);
}

VERB_STATUS QueryNodeConfigs(START_ZEPH *block, NODE_CONFIGS *configs) {
    QVKKERNELQSERV kernelData;
    memset(&kernelData, 0, sizeof kernelData);
    uint32_t datacnt = 1;
    const ZEPH_SERVICES *svc = GetServices();
    uint32_t rc = svc->query_services(svc->context, QVK_SERVICES_KERNEL, QVK_SERVICES_LEVEL,
                                      &kernelData, &datacnt);
    configs->queryRc = rc;
    // Both names are emptied before the result is looked at, so a failed query leaves empty
    // strings and the reason in queryRc.
    configs->defaultName[0] = configs->activeName[0] = '\0';
    if (rc != QVK_RC_OK) {
        TraceKernelQuery(rc, nullptr);
        SetReturnCodes(block, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    // The trimming matters beyond the trace: ChooseStartBranch looks only at the first character
    // of activeName, so padding kept there would pass for a running configuration.
    CopyTrimmedField(configs->defaultName, sizeof configs->defaultName,
                     (const unsigned char *)kernelData.DefCfgName, sizeof kernelData.DefCfgName);
    CopyTrimmedField(configs->activeName, sizeof configs->activeName,
                     (const unsigned char *)kernelData.ActCfgName, sizeof kernelData.ActCfgName);
    TraceKernelQuery(rc, configs);
    return VERB_OK;
}

VERB_STATUS BeginStartPlan(const START_ZEPH *request, START_PLAN *plan) {
    memset(plan, 0, sizeof *plan);
    memcpy(&plan->outcome, request, sizeof plan->outcome);
    // The later steps judge success by outcome.primary_rc, and CompareRunningConfig sets no codes
    // when nothing differs. A code left over from the caller's block would then read as a failure.
    SetReturnCodes(&plan->outcome, PRC_OK, 0);
    VERB_STATUS done = CompleteStartRequest(&plan->outcome);
    // Taken before done is checked, so completed is filled on failure too, codes included. It
    // stays a separate copy because the comparison overwrites fields of outcome.
    memcpy(&plan->completed, &plan->outcome, sizeof plan->completed);
    if (done != VERB_OK) {
        plan->failedStep = START_STEP_COMPLETE;
        return VERB_FAILED;
    }
    plan->profileRc = GetINIValue("QVCONFIGPATH", plan->configPath);
    if (plan->profileRc != INI_OK) {
        plan->failedStep = START_STEP_PROFILE;
        SetReturnCodes(&plan->outcome, PRC_ZEPH_FAILURE, SRC_CONFIG_FAILED);
        return VERB_FAILED;
    }
    plan->configPath[sizeof plan->configPath - 1] = '\0';
    return VERB_OK;
}

VERB_STATUS ChooseStartBranch(START_PLAN *plan) {
    if (QueryNodeConfigs(&plan->outcome, &plan->configs) != VERB_OK) {
        plan->failedStep = START_STEP_KERNEL_QUERY;
        return VERB_FAILED;
    }
    // With activeName "NODE1" the request is compared; with "" the node is to be started.
    plan->branch = plan->configs.activeName[0] != '\0' ? START_BRANCH_COMPARE : START_BRANCH_START;
    TraceBranch(plan->branch);
    if (plan->branch == START_BRANCH_START) return VERB_OK;
    CompareRunningConfig(&plan->outcome, plan->configPath, plan->configs.activeName);
    // Replaced values still count as success: SRC_VALUES_REPLACED comes with a primary code of
    // PRC_OK.
    if (plan->outcome.primary_rc == PRC_OK) return VERB_OK;
    plan->failedStep = START_STEP_COMPARE;
    return VERB_FAILED;
}

VERB_STATUS RewriteForStart(START_PLAN *plan, const char *outputDir) {
    // The default name is used because this branch is taken only when activeName is empty.
    ParseResponseFile(&plan->outcome, plan->configPath, plan->configs.defaultName, outputDir,
                      &plan->rewrite);
    if (plan->outcome.primary_rc == PRC_OK) return VERB_OK;
    plan->failedStep = START_STEP_REWRITE;
    return VERB_FAILED;
}

VERB_STATUS PlanStart(const START_ZEPH *request, const char *scratchDir, START_PLAN *plan) {
    // The order is fixed: the comparison inside ChooseStartBranch reads from the configPath that
    // BeginStartPlan looks up, and a failed first step keeps the node from being asked.
    if (BeginStartPlan(request, plan) != VERB_OK || ChooseStartBranch(plan) != VERB_OK)
        return VERB_FAILED;
    // Without a scratch directory the start branch ends in VERB_OK with plan->rewrite still
    // zeroed.
    if (plan->branch == START_BRANCH_START && scratchDir) return RewriteForStart(plan, scratchDir);
    return VERB_OK;
}
