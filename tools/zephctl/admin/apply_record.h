// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_record.h - the last apply's outcome, kept in the node home for
// node status and node metrics.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zephctl/apply/apply_report.h"

namespace zephctl {

struct LastApply {
    bool known = false;    // an apply has run in this home
    int64_t time = -1;     // when it ended, seconds since the epoch
    std::string stateFile; // the file it applied
    bool ok = false;       // the node is as the file says
    uint64_t changes = 0, failures = 0;
    int exitStatus = 0;
};

// Records a real run's outcome: the last apply, and, when the node is now
// as the file says, the drift record "in sync" for that file. A record
// that cannot be written is said on stderr; the run's outcome stands.
void RecordApplyOutcome(const std::string &home, const std::string &stateFile,
                        const ApplyTally &tally, int exitStatus);

LastApply ReadLastApply(const std::string &home);

} // namespace zephctl
