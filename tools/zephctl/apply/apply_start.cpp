// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node part of an apply.
#include "tools/zephctl/apply/apply_start.h"

#include <cstring>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/start/start_flow.h"
#include "tools/zephctl/start/start_look.h"
#include "tools/zephctl/start/start_plan.h"

namespace zephctl {

namespace {

// Fills the outcome without issuing the verb, in two stages: PlanStart tells whether the request
// can be judged at all, and LookAtStart then compares it with the node.
void DryRun(const START_ZEPH &request, bool restart, NodeOutcome *o) {
    StartPlan p = PlanStart(request, restart);
    if (!p.ok) {
        CodeDescription d = DescribeVerbCodes(OP_START_ZEPH, p.primaryRc, p.secondaryRc);
        // Two kinds of refusal end here. With ownFailure the look itself was not possible, so no
        // verb codes are quoted; otherwise the text names the codes START_ZEPH would return, and
        // its cause when there is one.
        o->failed = true;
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
    // The start command's own look, each line under "node:".
    StartLook look = LookAtStart(p, applyRestartHint);
    o->changed = look.changed;
    o->failed = look.fails;
    o->message = look.message;
    o->json = std::move(look.json);
    // Failure is tested before change, since a look can report both; restart only chooses the
    // wording once a change is certain.
    o->lines.push_back("node: " + (look.fails      ? "FAILED: " + look.message
                                   : !look.changed ? std::string("unchanged")
                                   : p.restart     ? std::string("differs, would be restarted")
                                                   : std::string("would be started")));
    for (const std::string &line : look.lines)
        o->lines.push_back("  " + line);
    // Set after the look's JSON was moved in, as the move replaces the whole object and would lose
    // keys written earlier.
    o->json["failed"] = o->failed;
    if (o->failed) o->json["message"] = o->message;
}

} // namespace

// Makes the outcome of a node part that was not tried. Without a node part, present and failed
// both stay false, so the report shows no node and counts no failure.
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
    // Turns the item's bytes into a typed request. It reads sizeof(START_ZEPH) bytes, so the block
    // must be at least that long.
    memcpy(&request, state.node.Block().data(), sizeof request);
    if (dryRun) {
        DryRun(request, restart, &o);
        return o;
    }

    VerbCall call = state.node.Call();
    StartOutcome s = IssueStart(call, restart, key);
    // Without an issued verb there is no result to describe, so the report is built from the
    // failure text and the extra JSON alone, and the code below may rely on s.result.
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
    o.changed = s.changed;
    const std::string codes = CodePairName(r.codes);
    if (s.exitCode != ExitOk) {
        o.failed = true;
        o.message = "START_ZEPH " + codes + ": " + r.codes.meaning;
        if (r.trace.failure.is_object()) o.message += "; cause: " + CauseSummary(r.trace.failure);
        // get throws when the value is not a string, so a "message" among the extras has to be
        // one.
        if (s.extras.json.contains("message"))
            o.message += "; " + s.extras.json["message"].get<std::string>();
    } else if (s.branch == LOOK_BRANCH_COMPARE && r.secondaryRc == SRC_VALUES_REPLACED) {
        // The running values replaced the request's: compare them with the
        // request as the verb completed it, not as the file wrote it.
        const START_ZEPH completed = CompletedRequest(request);
        const unsigned char *c = reinterpret_cast<const unsigned char *>(&completed);
        std::vector<FieldChange> changes = DiffFields(call.fields, c, call.block.data());
        // The verb returned success here, yet the node runs other values than the file's, which an
        // apply has to count as a failure.
        o.failed = true;
        o.message = DiffersMessage(s.runningConfig, changes, applyRestartHint);
    }
    // The status passed on follows o.failed and not s.exitCode, so replaced values are reported
    // with ExitFailure although the start itself ended with ExitOk.
    o.json = VerbReportJson(call, r, s.extras, o.failed ? int(ExitFailure) : int(ExitOk));
    o.json["failed"] = o.failed;
    if (o.failed) o.json["message"] = o.message;
    // Failure comes first because the replaced-values case also has a successful branch, and would
    // otherwise be printed as unchanged.
    if (o.failed)
        o.lines.push_back("node: FAILED: " + o.message);
    else if (s.branch == LOOK_BRANCH_START && s.restarted)
        o.lines.push_back("node: restarted with the file's values (" + codes + ")");
    else if (s.branch == LOOK_BRANCH_START)
        o.lines.push_back("node: started (" + codes + ")");
    else
        o.lines.push_back("node: unchanged: it runs the file's values (" + codes + ")");
    return o;
}

} // namespace zephctl
