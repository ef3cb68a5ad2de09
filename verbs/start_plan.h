// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * start_plan.h - the steps of START_ZEPH up to the point where it acts on
 * the node, on a record of the caller's: the request completed, the
 * configuration directory from the profile, the node's configurations and
 * the branch, then the comparison or the rewrite of the default
 * configuration. ProcessStartZEPH runs these steps (with its lock around
 * the node's answer), and a look without acting (zephctl's dry run) runs
 * them through PlanStart, rewriting into a scratch directory of its own.
 * Nothing here holds state between calls: all of it is in START_PLAN.
 */
#ifndef ZEPH_START_PLAN_H
#define ZEPH_START_PLAN_H

#include <stdint.h>

#include "api/ZEPHAPI.h"
#include "base/profile_value.h"
#include "config/config.h"
#include "verbs/verb_status.h"

/* Configuration names as the node reports them: 8 characters at most,
   room kept for a NUL. */
#define ZEPH_CONFIG_NAME_MAX 261

/* The node's default and active configurations (the kernel query). */
typedef struct node_configs {
    uint32_t queryRc; /* the kernel query's result (QVK_RC_OK: the names hold) */
    char defaultName[ZEPH_CONFIG_NAME_MAX];
    char activeName[ZEPH_CONFIG_NAME_MAX]; /* "" when the node runs none */
} NODE_CONFIGS;

typedef enum start_branch {
    START_BRANCH_NONE,    /* not decided: a step before it failed */
    START_BRANCH_START,   /* the node runs no configuration: rewrite, set up, start */
    START_BRANCH_COMPARE, /* it runs one: compare the request with it */
} START_BRANCH;

/* The branch as the trace's branch event names it ("start", "compare"),
   NULL for START_BRANCH_NONE; StartBranchOfName is its inverse
   (START_BRANCH_NONE for any other text). */
const char *StartBranchName(START_BRANCH branch);
START_BRANCH StartBranchOfName(const char *name);

/* The step that failed. */
typedef enum start_step {
    START_STEP_NONE,         /* none failed */
    START_STEP_COMPLETE,     /* the request's name or its wildcards */
    START_STEP_PROFILE,      /* the profile lookup: profileRc */
    START_STEP_KERNEL_QUERY, /* the node's configurations */
    START_STEP_COMPARE,      /* reading the running configuration */
    START_STEP_REWRITE,      /* the rewrite of the default configuration */
} START_STEP;

typedef struct start_plan {
    START_STEP failedStep;
    uint32_t profileRc;   /* GetINIValue's result (INI_*) */
    START_ZEPH completed; /* the request as completed (name, wildcards, defaults) */
    START_ZEPH outcome;   /* the block as the verb reports it: compared, and its codes */
    char configPath[ZEPH_PATH_MAX];
    NODE_CONFIGS configs;
    START_BRANCH branch;
    RSP_PARSE_RESULT rewrite; /* the start branch's rewrite: the ZEPH.RSP it wrote */
} START_PLAN;

/* Step 1: copies the request (codes cleared), completes it and looks up
   the configuration directory. VERB_FAILED with the codes in outcome. */
VERB_STATUS BeginStartPlan(const START_ZEPH *request, START_PLAN *plan);

/* The node's configuration names by the kernel query. VERB_FAILED (and
   SRC_CONFIG_FAILED in block) when the query fails. */
VERB_STATUS QueryNodeConfigs(START_ZEPH *block, NODE_CONFIGS *configs);

/* Step 2: asks the node for its configurations and takes the branch: the
   comparison is made at once into outcome; the start branch is left to
   RewriteForStart. VERB_FAILED with the codes in outcome. */
VERB_STATUS ChooseStartBranch(START_PLAN *plan);

/* Step 3 of the start branch: rewrites the default configuration with
   outcome's values into outputDir/ZEPH.RSP (the configuration directory
   for the verb). VERB_FAILED with the codes in outcome. */
VERB_STATUS RewriteForStart(START_PLAN *plan, const char *outputDir);

/* The three steps without the lock and without acting: the start branch's
   rewrite goes into scratchDir (none when it is NULL). VERB_OK when every
   step succeeded; outcome holds what the verb would report up to there
   (SRC_VALUES_REPLACED included). */
VERB_STATUS PlanStart(const START_ZEPH *request, const char *scratchDir, START_PLAN *plan);

#endif /* ZEPH_START_PLAN_H */
