// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// LU definitions with "changed" and --dry-run.
#include "tools/zephctl/define_flow.h"

#include "api/ZEPHAPI.h"

namespace zephctl {

namespace {

int DryRun(VerbCall &call, bool json, const DefineSteps &steps) {
    VerbResult r;
    r.before = call.block;
    r.trace = steps.complete(call.block.data());
    ReadVerbCodes(call.block, &r);
    if (r.primaryRc == PRC_OK)
        r.codes.meaning = "the library completed the request (dry run: the node was not called)";

    ReportExtras extras;
    bool changed = false;
    if (r.primaryRc == PRC_OK) {
        std::optional<NodeLus> now = TakeLuSnapshot();
        // Without readable definitions the verb would define it anew, if
        // the node takes it at all.
        changed = !now || steps.wouldChange(*now, call.block.data());
        std::string what = steps.describe(call.block.data());
        extras.lines.push_back(changed ? "the verb would define " + what
                                       : what + " is defined so already: the verb would change "
                                                "nothing");
        if (!now)
            extras.lines.push_back("  (the node's definitions could not be read along DPATH)");
    } else {
        extras.lines.push_back("dry run: the library refuses the request; the node was not called");
    }
    extras.json["dry_run"] = true;
    extras.json["changed"] = changed;
    return PrintVerbReport(call, r, json, extras, r.codes.exitCode);
}

} // namespace

int RunDefineVerb(VerbCall &call, bool json, bool dryRun, const DefineSteps &steps) {
    if (dryRun) return DryRun(call, json, steps);
    std::optional<NodeLus> before = TakeLuSnapshot();
    VerbResult r = IssueVerb(call);
    std::optional<NodeLus> after = TakeLuSnapshot();
    const bool changed = before && after && LusDiffer(*before, *after);
    ReportExtras extras;
    extras.json["changed"] = changed;
    extras.json["dry_run"] = false;
    if (r.primaryRc == PRC_OK)
        extras.lines.push_back(changed ? "changed: the node's definitions changed"
                                       : "unchanged: the node had this definition already");
    if (json && steps.addToReport) steps.addToReport(call.block, &extras.json);
    int exitCode = PrintVerbReport(call, r, json, extras, r.codes.exitCode);
    if (!json && steps.addToReport) steps.addToReport(call.block, nullptr);
    return exitCode;
}

} // namespace zephctl
