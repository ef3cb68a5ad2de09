// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// LU definitions with "changed" and --dry-run.
#include "tools/zephctl/define_flow.h"

#include "api/ZEPHAPI.h"

namespace zephctl {

namespace {

// Runs the completion on the caller's own block and reports from that, without IssueVerb. A
// refused request skips the snapshot and reports "changed" as false.
int DryRun(VerbCall &call, bool json, const DefineSteps &steps) {
    VerbResult r;
    // Copied first, because complete() overwrites the block in place and the report needs the
    // state before it.
    r.before = call.block;
    r.trace = steps.complete(call.block.data());
    // Takes the return codes from the completed block; the checks of primaryRc below depend on
    // this.
    ReadVerbCodes(call.block, &r);
    if (r.primaryRc == PRC_OK)
        r.codes.meaning = "the library completed the request (dry run: the node was not called)";

    ReportExtras extras;
    // Not known (null) when the node's definitions cannot be read.
    nlohmann::ordered_json changed = false;
    if (r.primaryRc == PRC_OK) {
        std::string why;
        std::optional<NodeLus> now = TakeLuSnapshot(&why);
        std::string what = steps.describe(call.block.data());
        if (!now) {
            // Becomes JSON null, which keeps "not known" apart from the false it started with.
            changed = nullptr;
            extras.lines.push_back("the verb would hand " + what +
                                   " to the node; whether that changes its definitions is not "
                                   "known: they cannot be read (" +
                                   why + ")");
            extras.json["changed_unknown"] = why;
        } else if (steps.wouldChange(*now, call.block.data())) {
            changed = true;
            extras.lines.push_back("the verb would define " + what);
        } else {
            extras.lines.push_back(what + " is defined so already: the verb would change nothing");
        }
    } else {
        extras.lines.push_back("dry run: the library refuses the request; the node was not called");
    }
    extras.json["dry_run"] = true;
    extras.json["changed"] = changed;
    return PrintVerbReport(call, r, json, extras, r.codes.exitCode);
}

} // namespace

// Compares snapshots of the definitions taken on either side of the verb. The verb is issued even
// when the first snapshot fails; that costs just the answer to "changed".
int RunDefineVerb(VerbCall &call, bool json, bool dryRun, const DefineSteps &steps) {
    if (dryRun) return DryRun(call, json, steps);
    std::string why;
    std::optional<NodeLus> before = TakeLuSnapshot(&why);
    VerbResult r = IssueVerb(call);
    // When the first snapshot failed, why already holds its reason, and passing null keeps the
    // second from overwriting it.
    std::optional<NodeLus> after = TakeLuSnapshot(before ? &why : nullptr);
    const bool seen = before && after;
    // Testing seen first keeps an empty snapshot from being dereferenced.
    const bool changed = seen && LusDiffer(*before, *after);
    ReportExtras extras;
    // A verb that succeeded without the node's definitions seen before and
    // after: whether it changed them is not known (null), never "unchanged".
    const bool unknown = !seen && r.primaryRc == PRC_OK;
    // A default-constructed JSON value is null. A verb that failed without both snapshots is not
    // counted as unknown and reports false.
    extras.json["changed"] = unknown ? nlohmann::ordered_json() : nlohmann::ordered_json(changed);
    extras.json["dry_run"] = false;
    if (unknown) {
        extras.lines.push_back("whether the node's definitions changed is not known: they cannot "
                               "be read (" +
                               why + ")");
        extras.json["changed_unknown"] = why;
    } else if (r.primaryRc == PRC_OK)
        extras.lines.push_back(changed ? "changed: the node's definitions changed"
                                       : "unchanged: the node had this definition already");
    // The JSON keys must be in extras before PrintVerbReport prints the object. In text mode the
    // call comes after it instead, so that its lines follow the report.
    if (json && steps.addToReport) steps.addToReport(call.block, &extras.json);
    int exitCode = PrintVerbReport(call, r, json, extras, r.codes.exitCode);
    if (!json && steps.addToReport) steps.addToReport(call.block, nullptr);
    return exitCode;
}

} // namespace zephctl
