// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_report.h - what "zephctl apply" did (or, with --dry-run, would do)
// with each part of a state file, and its report: text, or one JSON object
// {"changed", "dry_run", "node", "local_lus", "partner_lus", "pruned"}.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/apply/apply_plan.h"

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
    bool issued = false; // the verb was issued (not with --dry-run, nor for unchanged ones)
    // When issued and the JSON report is printed, what it shows of the
    // verb's result, and no more (it is kept for every LU of the file):
    const CodeDescription *codes = nullptr; // the report's, one for each description
    uint16_t primaryRc = 0;
    uint32_t secondaryRc = 0;
    nlohmann::ordered_json cause; // the library's "failure" event, or null
    // The verb's events as CBOR: a tenth of what the tree takes, and the
    // same tree again.
    std::vector<uint8_t> events;
    PackedBlock issuedBlock; // a partner's block as the verb left it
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

// How the LU changes reached the node and what it holds after them.
struct LuChanges {
    // None: there was none to make (or the LU part did not run);
    // Transaction: as one transaction of the node's; OneByOne: a verb or
    // batch at a time (a node without the transaction call).
    enum class Path { None, Transaction, OneByOne } path = Path::None;
    size_t steps = 0;       // the transaction's steps
    bool committed = false; // they all landed (else none did)
    std::string cause;      // a rollback's cause
    nlohmann::ordered_json events = nlohmann::ordered_json::array(); // its account
};

struct ApplyReport {
    LuPlan plan; // what the outcomes point into
    // The issued verbs' code descriptions, each once (most verbs of a file
    // leave the same codes): the outcomes point into it.
    std::map<std::string, CodeDescription> issuedCodes;
    std::string file;
    bool dryRun = false;
    bool prune = false;
    bool detailedExit = false;    // a dry run that would change something exits ExitWouldChange
    bool changesOnly = false;     // the text leaves out the parts that are as the file says
    nlohmann::ordered_json extra; // keys of the caller's at the JSON report's end
    std::string
        pruneSkipped; // why --prune did not run (a failure: the node is not as the file says)
    NodeOutcome node;
    std::vector<ItemOutcome> locals, partners;
    std::vector<PruneOutcome> pruned;
    LuChanges luChanges;
};

// The parts that changed (or would) and those that failed.
struct ApplyTally {
    size_t changes = 0, failures = 0;
    bool failed = false; // a part failed, or a prune could not run
};
ApplyTally TallyApplyReport(const ApplyReport &report);

// Prints the report; returns the exit status: 0 when the node is (or would
// be) as the file says, 1 when a part failed; with detailedExit, a dry
// run that would change something gives ExitWouldChange.
int PrintApplyReport(const ApplyReport &report, bool json);

// A file that is not valid: every problem, on stderr and (json) as
// {"error": {"message", "exit_status", "problems": [{"file", "line", "key",
// "message"}]}}; returns the usage status.
int ReportInvalidFile(const std::vector<ApplyProblem> &problems, bool json);

} // namespace zephctl
