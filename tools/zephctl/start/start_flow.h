// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// start_flow.h - START_ZEPH as zephctl issues it: with --restart a running
// configuration that differs from the request stopped first, the progress
// line while the verb runs, and what the report adds to the verb's own
// (changed, branch, restarted; the events of both verbs). Used by "start"
// and "apply".
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/start/start_plan.h"
#include "tools/zephctl/report/verb_report.h"

namespace zephctl {

struct StartOutcome {
    VerbResult result;
    ReportExtras extras;  // changed, branch, restarted, events, message
    int exitCode = 0;     // zephctl's exit status for the outcome
    bool issued = false;  // the verb was issued (false: the look or the stop failed)
    bool changed = false; // the node was started or restarted
    LOOK_BRANCH branch = LOOK_BRANCH_NONE; // the one the verb took (NONE: it did not say)
    bool restarted = false;                // a differing running configuration was stopped first
    std::string failure;                   // when not issued: why, in one line
    nlohmann::ordered_json more = nlohmann::ordered_json::object(); // and its cause, events
    // The compare branch: the fields whose running value differs from the
    // request as the verb completed it (before: requested, after: node).
    std::vector<FieldChange> differences;
    std::string runningConfig; // the configuration the verb found running, "" when not named
};

// Issues the request in call (a filled START_ZEPH block). restart: a running
// configuration that differs from the request is stopped first; key is the
// stop's key.
StartOutcome IssueStart(VerbCall &call, bool restart, const std::string &key);

// A field that differs between what was requested (as the verb completed
// it) and what the node runs, as every report names it:
// [{"field", "node", "requested"}]. requested and node are blocks.
nlohmann::ordered_json DifferencesJson(const std::vector<FieldChange> &differences,
                                       const unsigned char *requested, const unsigned char *node);

// "the node runs configuration NAME with other values than requested:
// FIELD (requested X, node Y), ...": why a start against it fails.
// How a request that differs from the running values gets through: start's
// option; for apply the state file's key first, as zeph-node.service (whose
// reload runs apply) cannot pass an option.
inline constexpr char startRestartHint[] = "--restart stops the node and starts it with the "
                                           "request";
inline constexpr char applyRestartHint[] = "restart_on_change: true in the file's node (or apply "
                                           "--restart) stops the node and starts it with the "
                                           "file's values";
std::string DiffersMessage(const std::string &config, const std::vector<FieldChange> &differences,
                           const char *hint = startRestartHint);

// The dry run's own failure as a cause object, shaped as the library's
// failure events are (or the library's, when the look met one).
nlohmann::ordered_json PlanCause(const StartPlan &p);

// A dry run's look as one JSON object (start --dry-run --json): the branch,
// the running values that differ, the ZEPH.RSP the verb would write and
// its diff, the configuration names, the completed block.
nlohmann::ordered_json StartPlanJson(const StartPlan &p);

} // namespace zephctl
