// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_report.h - what "zephctl apply" did (or, with --dry-run, would do)
// with each part of a state file, and its report: text, or one JSON object
// {"changed", "dry_run", "node", "local_lus", "partner_lus", "pruned"}.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/apply_plan.h"

namespace zephctl {

// The node's part: the start's report (or the dry run's look) as
// "start --json" (or "start --dry-run --json") gives it.
struct NodeOutcome {
    bool present = false; // the file has a node part
    bool changed = false; // started or restarted (or would be)
    bool failed = false;
    std::string message;            // when failed: which and why
    nlohmann::ordered_json json;    // the start's report
    std::vector<std::string> lines; // its text
};

struct ItemOutcome {
    const ItemPlan *plan = nullptr; // the report's plan holds it
    bool issued = false;     // the verb was issued (not with --dry-run, nor for unchanged ones)
    PackedBlock issuedBlock; // a partner's block as the verb left it
    std::unique_ptr<VerbResult> result; // when issued
    // The verb's events (result's own are emptied), kept for the report as
    // CBOR: a tenth of what the tree takes, and the same tree again.
    std::vector<uint8_t> events;
    bool changed = false;
    bool failed = false;
    bool skipped = false;      // not applied because another part failed
    bool deletedFirst = false; // its old definition deleted before (or, dry run, would be)
    std::string message;       // when failed or skipped: why
};

struct PruneOutcome {
    PruneItem item;
    bool deleted = false; // (or, with --dry-run, would be)
    std::string failure;  // why it could not be deleted
};

struct ApplyReport {
    LuPlan plan; // what the outcomes point into
    std::string file;
    bool dryRun = false;
    bool prune = false;
    std::string
        pruneSkipped; // why --prune did not run (a failure: the node is not as the file says)
    NodeOutcome node;
    std::vector<ItemOutcome> locals, partners;
    std::vector<PruneOutcome> pruned;
};

// Prints the report; returns the exit status: 0 when the node is (or would
// be) as the file says, 1 when a part failed.
int PrintApplyReport(const ApplyReport &report, bool json);

// A file that is not valid: every problem, on stderr and (json) as
// {"error": {"message", "exit_status", "problems": [{"file", "line", "key",
// "message"}]}}; returns the usage status.
int ReportInvalidFile(const std::vector<ApplyProblem> &problems, bool json);

} // namespace zephctl
