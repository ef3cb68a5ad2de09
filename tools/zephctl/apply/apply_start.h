// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_start.h - the node part of a state file: START_ZEPH through the
// start command's own flow, or its dry run.
#pragma once

#include <string>

#include "tools/zephctl/apply/apply_report.h"
#include "tools/zephctl/apply/apply_state.h"

namespace zephctl {

// restart: --restart or the file's restart_on_change. A node that runs a
// configuration other than the file's, not restarted, is a failure: the
// node is not as the file says.
NodeOutcome ApplyNodePart(const ApplyState &state, bool restart, bool dryRun,
                          const std::string &key);

// The node part when the node cannot be reached at all: failed with why
// (nothing when the file has no node part).
NodeOutcome NodeNotRun(const ApplyState &state, const std::string &why);

} // namespace zephctl
