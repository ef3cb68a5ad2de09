// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// stop_flow.h - STOP_ZEPH with the node's state read before and after; also
// the first half of "start --restart".
#pragma once

#include <string>

#include "tools/zephctl/node_view.h"
#include "tools/zephctl/verb_report.h"

namespace zephctl {

struct StopOutcome {
    VerbCall call;
    VerbResult result;
    bool activeBefore;
    bool activeAfter;
    std::string message; // when still active: the cause, as far as known
};

StopOutcome IssueStop(const std::string &key);

// Why the node still runs after a stop, from the stop's events: the
// failure, else how the stop command ended.
std::string StillRunningCause(const NodeView &after, const VerbEvents &trace);

} // namespace zephctl
