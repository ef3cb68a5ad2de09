// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_run.h - one run of "zephctl apply FILE", for the commands that
// build on it (the drift check is a dry run of it).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace zephctl {

// What the run found, for the caller.
struct ApplyOutcome {
    bool planned = false; // the file was valid and the node was looked at
    size_t changes = 0;   // parts changed (or, dry run, that would change)
    bool failed = false;
};

struct ApplyOptions {
    std::string file;
    std::string key;
    bool dryRun = false;
    bool restart = false;
    bool prune = false;
    bool detailedExit = false; // a dry run that would change something exits ExitWouldChange
    bool changesOnly = false;  // the text report leaves out the parts that are as the file says
    // Called once the node was looked at, before the report is printed:
    // keys it returns end the JSON report.
    std::function<nlohmann::ordered_json(const ApplyOutcome &)> beforeReport;
};

// Reads, plans and (unless a dry run) applies the file, prints the report
// and returns the exit status; outcome, when given, gets what it found.
// A real run records its outcome in the node home (last apply, and the
// drift record when the node is now as the file says).
int RunApply(const ApplyOptions &o, bool json, ApplyOutcome *outcome = nullptr);

} // namespace zephctl
