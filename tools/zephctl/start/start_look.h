// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// start_look.h - what START_ZEPH would do, as "start --dry-run" and
// "apply --dry-run" show it: one rendering of a start plan, its text lines
// and its JSON report, and whether the start would do what is asked.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/start/start_flow.h"
#include "tools/zephctl/start/start_plan.h"

namespace zephctl {

struct StartLook {
    bool changed = false;           // the verb would start (or restart) the node
    bool fails = false;             // it would not: the node runs other values, not restarted
    std::string message;            // when it fails: which values, requested against the node's
    std::vector<std::string> lines; // the look, a line each, without line ends
    nlohmann::ordered_json json;    // the report of "start --dry-run --json"
};

// The look at a plan that could be made (p.ok).
StartLook LookAtStart(const StartPlan &p, const char *restartHint = startRestartHint);

} // namespace zephctl
