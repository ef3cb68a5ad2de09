// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// start_plan.h - what START_ZEPH would do with a request, found out
// without acting: the library's own routines complete the request, ask the
// node for its configurations (the kernel query) and the profile for their
// directory, read the running configuration, or rewrite the default
// configuration into a scratch directory outside the configuration
// directory. Nothing there is created or changed and no program is run.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "api/tool_door.h"

namespace zephctl {

struct StartPlan {
    // The request could be looked at through to its branch.
    bool ok = false;
    std::string problem; // when not ok: what failed, naming the file and the reason
    // The failure is the look's own (its scratch directory, a file only the
    // look reads), not one the verb would meet: it says nothing of the verb.
    bool ownFailure = false;
    std::string problemFile; // the file or directory it names, when one
    int problemErrno = 0;    // its errno, when one
    // The library's failure event for the step that failed (its own
    // routines report as in the verb), or null.
    nlohmann::ordered_json failure;
    // The codes the verb would report for that failure (or for the request).
    uint16_t primaryRc = 0;
    uint32_t secondaryRc = 0;

    START_ZEPH completed{}; // the request as the verb completes it
    START_ZEPH running{};   // compare: the request with the running values taken over
    std::string defaultConfig, activeConfig, configDir;

    // The branch the verb would take: LOOK_BRANCH_START rewrites and
    // starts (restart: after stopping a running configuration that differs
    // from the request), LOOK_BRANCH_COMPARE changes nothing.
    LOOK_BRANCH branch = LOOK_BRANCH_NONE;
    bool restart = false;

    // start and restart: the response file the verb would write.
    std::string rspPath;      // <config dir>/ZEPH.RSP
    std::string rspBefore;    // its text now, "" when there is none
    std::string diffBasePath; // what the diff compares with: ZEPH.RSP, or the default's file
    std::string rspAfter;     // the text the rewrite would write
    std::string diff;         // unified diff, "" when equal
};

// The branch as the reports name it: "start", "restart", "compare"; null
// for LOOK_BRANCH_NONE.
nlohmann::ordered_json BranchJson(LOOK_BRANCH branch, bool restart);

// The request as the verb completes it (its name, wildcards and defaults:
// the plan's first step), with the codes of a refusal.
START_ZEPH CompletedRequest(const START_ZEPH &request);

// restart: a running configuration that differs from the request would be
// stopped and the node started with the request.
StartPlan PlanStart(const START_ZEPH &request, bool restart);

} // namespace zephctl
