// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// stop_flow.h - STOP_ZEPH with the node's state read before and after; also
// the first half of "start --restart".
#pragma once

#include <optional>
#include <string>

#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/report/verb_report.h"

namespace zephctl {

struct StopOutcome {
    VerbCall call;
    VerbResult result;
    // Whether the node ran before and after the verb; none when its state
    // could not be read (no usable node home): never guessed.
    std::optional<bool> activeBefore;
    std::optional<bool> activeAfter;
    std::string message; // when not seen stopped: the cause, as far as known
    // The node was seen stopped after the verb.
    bool Stopped() const { return activeAfter == false; }
};

StopOutcome IssueStop(const std::string &key);

// Why the node still runs after a stop, from the stop's events: the
// failure, else how the stop command ended.
std::string StillRunningCause(const NodeView &after, const VerbEvents &trace);

} // namespace zephctl
