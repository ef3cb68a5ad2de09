// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The door's own routines: the library's steps and reads, under names and
// types a tool may use, so that the tool never includes the layers that
// hold them. The names the door and a layer both declare are checked here,
// where both declarations meet.
#include "api/tool_door.h"

#include <cstring>

#include "base/block_fields.h"
#include "base/path_list.h"
#include "base/profile_value.h"
#include "config/config.h"
#include "names/names.h"
#include "node/APPCDEF.h"
#include "services/program_start.h"
#include "services/services.h"
#include "trace/trace_sink.h"
#include "verbs/define_plan.h"
#include "verbs/start_plan.h"
#include "verbs/start_zeph.h"

// The door's enums and the layers' enums are converted by plain casts in this file, in both
// directions for the branches. These checks keep the numbers equal, so an enumerator added or
// moved on one side must be matched on the other.
static_assert((int)LOOK_OK == (int)VERB_OK && (int)LOOK_FAILED == (int)VERB_FAILED);
static_assert((int)LOOK_BRANCH_NONE == (int)START_BRANCH_NONE &&
              (int)LOOK_BRANCH_START == (int)START_BRANCH_START &&
              (int)LOOK_BRANCH_COMPARE == (int)START_BRANCH_COMPARE);
static_assert((int)LOOK_STEP_NONE == (int)START_STEP_NONE &&
              (int)LOOK_STEP_COMPLETE == (int)START_STEP_COMPLETE &&
              (int)LOOK_STEP_PROFILE == (int)START_STEP_PROFILE &&
              (int)LOOK_STEP_KERNEL_QUERY == (int)START_STEP_KERNEL_QUERY &&
              (int)LOOK_STEP_COMPARE == (int)START_STEP_COMPARE &&
              (int)LOOK_STEP_REWRITE == (int)START_STEP_REWRITE);
// NAME_INVALID and NAME_NO_ADDRESS share the value 1, so a caller tells them apart by the routine
// it called, not by the number.
static_assert(NAME_OK == 0 && NAME_INVALID == 1 && NAME_NO_ADDRESS == 1,
              "the door documents the name routines' results as 0 and 1");

// The size must be at least 1, because a found path is terminated at path[size - 1]. With the
// other two results, path is not terminated here and should not be read as a string.
PROFILE_SEARCH FindNodeProfile(char *path, size_t size) {
    const ZEPH_SERVICES *svc = GetServices();
    switch (svc->find_on_path(svc->context, "DPATH", "QV.INI", path, size)) {
    case SVC_PATH_FOUND:
        path[size - 1] = '\0';
        return PROFILE_FOUND;
    case SVC_PATH_TOO_LONG:
        return PROFILE_PATH_TOO_LONG;
    default:
        return PROFILE_NOT_FOUND;
    }
}

int HoldsNodeProfile(const char *dir) {
    // The DPATH search's own test, on a list of this one directory.
    char path[ZEPH_PATH_MAX];
    // A colon separates the entries of a list, so "/a:/b" would be searched as two directories and
    // could succeed through /b alone.
    for (const char *p = dir; *p; p++)
        if (*p == ':') return 0; // no directory of DPATH can be named so
    return FindFileOnList(dir, "QV.INI", path, sizeof path) == PATH_LIST_FOUND;
}

uint32_t LookUpConfigDir(char dir[ZEPH_PATH_MAX]) {
    uint32_t rc = GetINIValue("QVCONFIGPATH", dir);
    // The last byte is set whatever the lookup returned. This bounds the string but does not clear
    // it, so the result code decides whether dir means anything.
    dir[ZEPH_PATH_MAX - 1] = '\0';
    return rc;
}

void ReadResponseFile(const char *dir, const char *name, START_ZEPH *block) {
    ParseConfig(block, dir, name, RSP_READ, nullptr);
}

const char *DefaultDomainSuffix(void) {
    return ZEPH_DEFAULT_SNA_SUFFIX;
}

int LocalHostName(char *name, size_t size) {
    // With a size of 0, the index size - 1 below would wrap round to the largest size_t.
    if (size == 0) return 1;
    const ZEPH_SERVICES *svc = GetServices();
    if (svc->get_host_name(svc->context, name, size) != 0) return 1;
    name[size - 1] = '\0';
    return 0;
}

int FindProgramToRun(const char *program, char *path, size_t size) {
    return ResolveProgram(program, path, size);
}

const void *NodeEntryAddress(void) {
    return reinterpret_cast<const void *>(&APPC);
}

LOOK_STATUS LookDefineLocalLu(DEFINE_LOCAL_LU_ZEPH *block) {
    return (LOOK_STATUS)PlanDefineLocalLu(block);
}

LOOK_STATUS LookDefinePartnerLu(DEFINE_PARTNER_LU *block) {
    return (LOOK_STATUS)PlanDefinePartnerLu(block);
}

const char *LookBranchName(LOOK_BRANCH branch) {
    return StartBranchName((START_BRANCH)branch);
}

LOOK_BRANCH LookBranchOfName(const char *name) {
    return (LOOK_BRANCH)StartBranchOfName(name);
}

// Whole arrays are copied, not just the text up to the NUL, so both sides must have equal widths.
static void CopyConfigs(const NODE_CONFIGS &from, LOOK_NODE_CONFIGS *to) {
    static_assert(sizeof to->defaultName == sizeof from.defaultName &&
                  sizeof to->activeName == sizeof from.activeName);
    to->queryRc = from.queryRc;
    memcpy(to->defaultName, from.defaultName, sizeof to->defaultName);
    memcpy(to->activeName, from.activeName, sizeof to->activeName);
}

LOOK_STATUS LookNodeConfigs(START_ZEPH *block, LOOK_NODE_CONFIGS *configs) {
    NODE_CONFIGS c;
    VERB_STATUS rc = QueryNodeConfigs(block, &c);
    // The copy comes before the status is returned, so the caller also gets queryRc when the query
    // failed.
    CopyConfigs(c, configs);
    return (LOOK_STATUS)rc;
}

// The look's view of the plan, after each step.
static void Show(const START_PLAN &plan, START_LOOK *look) {
    // The look is a snapshot: changes to the plan reach the caller only when this runs again. It
    // leaves look->plan alone, as LookAtStart sets that.
    look->failedStep = (LOOK_STEP)plan.failedStep;
    look->profileRc = plan.profileRc;
    look->completed = plan.completed;
    look->outcome = plan.outcome;
    static_assert(sizeof look->configPath == sizeof plan.configPath);
    memcpy(look->configPath, plan.configPath, sizeof look->configPath);
    CopyConfigs(plan.configs, &look->configs);
    look->branch = (LOOK_BRANCH)plan.branch;
}

LOOK_STATUS LookAtStart(const START_ZEPH *request, START_LOOK *look) {
    // The plan lives on the heap because LookRewriteForStart continues from it after this call. It
    // is stored in the look before PlanStart runs, so EndStartLook can free it after a failure
    // too. A look used again must be ended first, since its pointer is overwritten here.
    START_PLAN *plan = new START_PLAN();
    look->plan = plan;
    VERB_STATUS rc = PlanStart(request, nullptr, plan);
    Show(*plan, look);
    return (LOOK_STATUS)rc;
}

LOOK_STATUS LookRewriteForStart(START_LOOK *look, const char *outputDir) {
    // The look must come from LookAtStart and must not have been ended, because the plan is used
    // without a null check.
    START_PLAN *plan = static_cast<START_PLAN *>(look->plan);
    // The rewrite writes the completed request (a restart's too: not the
    // compared one).
    memcpy(&plan->outcome, &plan->completed, sizeof plan->outcome);
    // The copy above also brings over the return codes of the completed block, so they are reset
    // before the rewrite reports its own.
    SetReturnCodes(&plan->outcome, PRC_OK, 0);
    VERB_STATUS rc = RewriteForStart(plan, outputDir);
    Show(*plan, look);
    return (LOOK_STATUS)rc;
}

void EndStartLook(START_LOOK *look) {
    delete static_cast<START_PLAN *>(look->plan);
    // Clearing the pointer makes a second call harmless, since deleting a null pointer does
    // nothing.
    look->plan = nullptr;
}

// The plan is local here, so no EndStartLook is needed. The status is dropped because a refusal
// shows in the return codes of the completed block.
void CompleteStartRequestLook(const START_ZEPH *request, START_ZEPH *completed) {
    START_PLAN plan;
    (void)BeginStartPlan(request, &plan);
    *completed = plan.completed;
}

namespace {

// One sink serves the whole process and is read and written without a lock.
struct EventSink {
    VERB_EVENT_SINK sink = nullptr;
    void *context = nullptr;
} eventSink;

// The first argument is unused: the tool's context comes from eventSink. The sink is called
// without a null check, which relies on SetVerbEventSink registering this function only for a
// non-null sink.
void PassEvent(void *, const TRACE_RECORD *record) {
    const VERB_EVENT e = {record->verb, record->event, record->json, record->jsonLength};
    eventSink.sink(eventSink.context, &e);
}

} // namespace

void SetVerbEventSink(VERB_EVENT_SINK sink, void *context) {
    // The sink is stored before PassEvent is registered, so the first event already finds it. When
    // clearing, it becomes null before PassEvent is removed, so no event may arrive between the
    // two statements.
    eventSink = {sink, context};
    SetTraceSink(sink ? PassEvent : nullptr, nullptr);
}

void LookStart(const char *verb) {
    TraceLookStart(verb);
}

void LookEnd(uint16_t primaryRc, uint32_t secondaryRc) {
    TraceLookEnd(primaryRc, secondaryRc);
}

static_assert(sizeof(LU_TRANSACTION_STEPS) == sizeof(TRACE_LU_STEPS),
              "the door's steps mirror the trace's");

void LuTransactionStart(const LU_TRANSACTION_STEPS *steps) {
    // The counts are matched by position, so their order must follow the members of
    // TRACE_LU_STEPS. The size check above notices an added counter, but not two that changed
    // places.
    const TRACE_LU_STEPS counts = {steps->steps, steps->localDeletes, steps->partnerDeletes,
                                   steps->localDefines, steps->partnerDefines};
    TraceTransactionStart(&counts);
}

void LuTransactionEnd(int committed, const char *cause, size_t failedStep, uint16_t primaryRc,
                      uint32_t secondaryRc) {
    TraceTransactionEnd(committed, cause, failedStep, primaryRc, secondaryRc);
}
