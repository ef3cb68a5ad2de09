// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// start_flow.h - START_ZEPH as zephctl issues it: the branch the node's
// configuration names give, with --restart a differing running
// configuration stopped first, the progress line while the verb runs, and
// what the report adds to the verb's own (changed, branch, restarted, the
// likely cause of a failure). Used by "start" and "apply".
#pragma once

#include <string>

#include "tools/zephctl/start_plan.h"
#include "tools/zephctl/verb_report.h"

namespace zephctl {

struct StartOutcome {
    VerbResult result;
    ReportExtras extras;  // changed, branch, restarted; the likely cause
    bool issued = false;  // the verb was issued (false: the stop before it failed)
    bool changed = false; // the node was started or restarted
    std::string branch;   // "start", "restart" or "compare"
    std::string failure;  // when not issued: why, in one line
};

// Issues the request in call (a filled START_ZEPH block). restart: a running
// configuration that differs from the request is stopped first; key is the
// stop's key.
StartOutcome IssueStart(VerbCall &call, bool restart, const std::string &key);

// A dry run's look as one JSON object (start --dry-run --json): the branch,
// the running values that differ, the ZEPH.RSP the verb would write and
// its diff, the configuration names, the completed block.
nlohmann::ordered_json StartPlanJson(const StartPlan &p);

} // namespace zephctl
