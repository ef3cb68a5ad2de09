// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node part of an apply.
#include "tools/zephctl/apply_start.h"

#include <cstring>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/exit_codes.h"
#include "tools/zephctl/start_flow.h"
#include "tools/zephctl/start_plan.h"

namespace zephctl {

namespace {

// Starts with "; " because it is appended to a finished message, by the dry run and by the real
// start alike.
const char notRestarted[] = "; --restart or restart_on_change: true in the file restarts the node "
                            "with the file's values";

// A change's after is the node's value and its before the file's, because both callers give
// DiffFields the file's block first. A field running with 5 where the file has 7 reads "name
// (running 5, file 7)"; several are joined by ", ".
std::string Listed(const std::vector<FieldChange> &changes, const char *now, const char *file) {
    std::string s;
    for (const FieldChange &c : changes)
        s += (s.empty() ? "" : ", ") + c.field->name + " (" + now + " " + c.after + ", " + file +
             " " + c.before + ")";
    return s;
}

// Fills o from a plan alone, without issuing the verb. A plan that is not ok returns early with
// JSON built here, since StartPlanJson is only used for a good plan.
void DryRun(const START_ZEPH &request, bool restart, NodeOutcome *o) {
    StartPlan p = PlanStart(request, restart);
    if (!p.ok) {
        CodeDescription d = DescribeVerbCodes(OP_START_ZEPH, p.primaryRc, p.secondaryRc);
        o->failed = true;
        // ownFailure means that the look itself failed, which says nothing about the verb, so no
        // codes or cause are given in the message. Otherwise the message carries the codes the
        // verb would return.
        o->message =
            (p.ownFailure ? "the dry run cannot look: " + p.problem
                          : "START_ZEPH would fail (" + CodePairName(d) + "): " + p.problem);
        if (p.failure.is_object() && !p.ownFailure)
            o->message += "; cause: " + CauseSummary(p.failure);
        o->json = {
            {"dry_run", true}, {"failed", true}, {"message", o->message}, {"cause", PlanCause(p)}};
        o->lines.push_back("node: FAILED: " + o->message);
        return;
    }
    o->json = StartPlanJson(p);
    const std::vector<FieldInfo> fields = StartZephFields();
    std::vector<FieldChange> changes;
    // The running values are compared only when the plan compares or restarts. For a plain start
    // changes stays empty, and its report line does not use it.
    if (p.branch == START_BRANCH_COMPARE || p.restart)
        changes = DiffFields(fields, reinterpret_cast<const unsigned char *>(&p.completed),
                             reinterpret_cast<const unsigned char *>(&p.running));
    o->changed = p.branch == START_BRANCH_START;
    if (p.branch == START_BRANCH_START && !p.restart)
        o->lines.push_back("node: would be started: it runs no configuration; START_ZEPH would "
                           "write ZEPH.RSP from " +
                           p.defaultConfig + " and start the node");
    else if (p.branch == START_BRANCH_START)
        o->lines.push_back("node: differs, would be restarted: " +
                           Listed(changes, "running", "file"));
    else if (!changes.empty()) {
        // Differing values without a restart would leave the node unlike the file, so the dry run
        // reports a failure here even though START_ZEPH itself would not be refused.
        o->failed = true;
        o->message = "the node runs configuration " + p.activeConfig +
                     " with other values: " + Listed(changes, "running", "file") + notRestarted;
        o->lines.push_back("node: FAILED: " + o->message);
    } else
        o->lines.push_back("node: unchanged: it runs configuration " + p.activeConfig +
                           " with the file's values");
    if (o->changed) {
        o->lines.push_back("ZEPH.RSP as START_ZEPH would write it, against " + p.diffBasePath +
                           ":");
        // One trailing newline is cut, as the entry is a report line: "a\nb\n" has 4 characters
        // and keeps 3. The empty test must come first, because back() needs a non-empty string.
        o->lines.push_back(p.diff.empty()
                               ? "  (no difference)"
                               : p.diff.substr(0, p.diff.size() - (p.diff.back() == '\n')));
    }
    // Set after the branches above, which may have turned a good plan into a failure that
    // StartPlanJson could not know of.
    o->json["failed"] = o->failed;
    if (o->failed) o->json["message"] = o->message;
}

} // namespace

// Without a node part in the file, present and failed are both false and why is dropped: nothing
// was asked of the node, so nothing failed.
NodeOutcome NodeNotRun(const ApplyState &state, const std::string &why) {
    NodeOutcome o;
    o.present = o.failed = state.hasNode;
    if (!o.present) return o;
    o.message = why;
    o.json = {{"dry_run", false}, {"failed", true}, {"message", why}};
    o.lines.push_back("node: FAILED: " + why);
    return o;
}

NodeOutcome ApplyNodePart(const ApplyState &state, bool restart, bool dryRun,
                          const std::string &key) {
    NodeOutcome o;
    o.present = state.hasNode;
    if (!o.present) return o;
    START_ZEPH request;
    memcpy(&request, state.node.call.block.data(), sizeof request);
    if (dryRun) {
        DryRun(request, restart, &o);
        return o;
    }

    // IssueStart works on a copy, because the block afterwards holds what the verb returned;
    // request and state keep the file's values for the comparison below.
    VerbCall call = state.node.call;
    StartOutcome s = IssueStart(call, restart, key);
    // The verb was never issued, so there are no return codes to describe; the message and JSON
    // come from the failure IssueStart recorded.
    if (!s.issued) {
        o.failed = true;
        o.message = "restart: " + s.failure;
        o.json = s.more;
        o.json["failed"] = true;
        o.json["message"] = o.message;
        o.lines.push_back("node: FAILED: " + o.message);
        return o;
    }
    const VerbResult &r = s.result;
    // Taken over before the exit code is looked at, so an outcome can be both changed and failed.
    o.changed = s.changed;
    const std::string codes = CodePairName(r.codes);
    if (s.exitCode != ExitOk) {
        o.failed = true;
        o.message = "START_ZEPH " + codes + ": " + r.codes.meaning;
        if (r.trace.failure.is_object()) o.message += "; cause: " + CauseSummary(r.trace.failure);
        if (s.extras.json.contains("message"))
            o.message += "; " + s.extras.json["message"].get<std::string>();
    } else if (s.branch == START_BRANCH_COMPARE && r.secondaryRc == SRC_VALUES_REPLACED) {
        // The running values replaced the request's: compare them with the
        // request as the verb completed it, not as the file wrote it.
        const START_ZEPH completed = CompletedRequest(request);
        const unsigned char *c = reinterpret_cast<const unsigned char *>(&completed);
        std::vector<FieldChange> changes = DiffFields(call.fields, c, call.block.data());
        // The verb succeeded, yet the node does not run the file's values, and for apply that is a
        // failure.
        o.failed = true;
        o.message = "the node runs another configuration: " + Listed(changes, "running", "file") +
                    notRestarted;
    }
    // The exit status follows o.failed rather than s.exitCode, so that replaced values, a success
    // for the verb, are reported as a failure in the JSON too.
    o.json = VerbReportJson(call, r, s.extras, o.failed ? int(ExitFailure) : int(ExitOk));
    o.json["failed"] = o.failed;
    if (o.failed) o.json["message"] = o.message;
    if (o.failed)
        o.lines.push_back("node: FAILED: " + o.message);
    else if (s.branch == START_BRANCH_START && s.restarted)
        o.lines.push_back("node: restarted with the file's values (" + codes + ")");
    else if (s.branch == START_BRANCH_START)
        o.lines.push_back("node: started (" + codes + ")");
    else
        o.lines.push_back("node: unchanged: it runs the file's values (" + codes + ")");
    return o;
}

} // namespace zephctl
