// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl apply FILE: the node's whole desired state from one file, in one
// process. The file is checked whole before anything is done; then the node
// is started (or compared with), each LU that is missing or different is
// defined, and with --prune the definitions the file lacks are deleted.
#include <iostream>
#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/apply_plan.h"
#include "tools/zephctl/apply_report.h"
#include "tools/zephctl/apply_start.h"
#include "tools/zephctl/apply_state.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/context.h"
#include "tools/zephctl/dropped_aliases.h"
#include "tools/zephctl/verb_options.h"

namespace zephctl {

namespace {

// Brings a node to the state one file describes and reports each part of the work. Parsing fills
// an ApplyOptions, and RunApply then loads the file, completes its LU names and collects all
// problems before the node is touched. The node part goes first. The node's definitions are read
// after it, and each LU plan passes through ApplyItemPlan, which skips it, reports it or issues
// its verb. Prune comes last and works from the definitions read before the defines. Every step
// leaves its result in one ApplyReport, and printing that report gives the exit status.
struct ApplyOptions {
    std::string file;
    std::string key;
    bool dryRun = false;
    bool restart = false;
    bool prune = false;
};

// One LU: the verb when the node's definition is missing or different.
ItemOutcome ApplyItemPlan(const NodeHome &home, ItemPlan plan, bool dryRun) {
    ItemOutcome o;
    o.plan = std::move(plan);
    // Refers to the plan inside the outcome, since the parameter has been moved from. A completion
    // stored in o.plan further down is therefore seen through p as well.
    const ItemPlan &p = o.plan;
    // A name the library cannot complete (no address, say) fails the verb
    // too: it is issued, so that the report has the library's cause.
    if (!Completed(p) && dryRun) {
        // A dry run issues no verb, so the codes of the completion step are the only cause there
        // is to report.
        o.failed = true;
        o.message = p.item->call.verb + " " + CodePairName(p.completion.codes) + ": " +
                    p.completion.codes.meaning + " (" + p.item->where + ", line " +
                    std::to_string(p.item->line) + ")";
        return o;
    }
    // Only a completed name can count as unchanged. An uncompleted one goes on to the verb
    // whatever its action says.
    if (Completed(p) && p.action == ItemAction::Unchanged) return o;
    if (dryRun) {
        // In a dry run, changed means that the verb would be issued.
        o.changed = true;
        return o;
    }
    o.call = p.item->call;
    o.result = IssueVerb(o.call);
    o.issued = true;
    // Changed follows the primary return code, while failed below follows the exit code derived
    // from all the codes, so the two are set separately.
    o.changed = o.result.primaryRc == PRC_OK;
    if (!Completed(p) && o.changed) o.plan.completion = o.result; // completed after all
    if (o.result.codes.exitCode != ExitOk) {
        o.failed = true;
        o.message = o.call.verb + " " + CodePairName(o.result.codes) +
                    (o.result.codes.fromNode ? " [node]" : "") + ": " + o.result.codes.meaning;
        if (o.result.trace.failure.is_object())
            o.message += "; cause: " + CauseSummary(o.result.trace.failure);
        o.message += " (" + p.item->where + ", line " + std::to_string(p.item->line) + ")";
    }
    // Reached only after a verb was issued, whether it succeeded or not; dry runs and unchanged
    // LUs have returned above.
    if (p.partner) ReportDroppedAltAliases(home, o.call.block, &o.extra);
    return o;
}

// Deletes the LUs that the node has and the plans lack, or lists them in a dry run. One
// uncompleted name stops the whole prune: with LU*** unresolved, the LU it stands for would look
// absent from the file and be deleted. ApplyItemPlan works on copies of the plans, so a name that
// only its issued verb completed still counts as uncompleted here.
void Prune(const NodeHome &home, const NodeLus &now, const std::vector<ItemPlan> &plans,
           bool dryRun, ApplyReport *rep) {
    for (const ItemPlan &p : plans)
        if (!Completed(p)) {
            rep->pruneSkipped = "the name of " + p.item->where +
                                " could not be completed, so what the file holds is not known";
            return;
        }
    for (const PruneItem &item : PlanPrune(now, plans)) {
        // The outcome starts as deleted, which is what a dry run shows; a real run hands that flag
        // to DeleteLu.
        PruneOutcome o{item, true, ""};
        if (!dryRun) {
            int rc = home.DeleteLu(item.partner, item.name, &o.deleted);
            // A failed deletion is noted in its own outcome, and the loop goes on with the next
            // LU.
            if (rc != NODE_HOME_OK) o.failure = NodeResultMeaning(rc);
        }
        rep->pruned.push_back(o);
    }
}

int RunApply(const ApplyOptions &o, bool json) {
    ApplyState state;
    std::vector<ApplyProblem> problems;
    if (!LoadApplyFile(o.file, o.key, &state, &problems)) return ReportInvalidFile(problems, json);
    // Completing the names and checking the node request add to the same list, so that one run
    // names the problems of both.
    std::vector<ItemPlan> plans = CompleteItems(state, &problems);
    CheckNodeRequest(state, &problems);
    // The last exit before the node can be changed; from here on failures go into the report
    // instead of ending the run.
    if (!problems.empty()) return ReportInvalidFile(problems, json);

    ApplyReport rep;
    rep.file = state.file;
    rep.dryRun = o.dryRun;
    rep.prune = o.prune;
    // Either the option or the file's own setting is enough to allow a restart. The result is not
    // tested here, so the LUs are still handled when the node part fails.
    rep.node = ApplyNodePart(state, o.restart || state.restartOnChange, o.dryRun, o.key);

    const NodeHome home = NodeHome::Find();
    NodeLus now;
    const int rc = home.ReadLus(&now);
    const bool known = rc == NODE_HOME_OK;
    // A null pointer tells DecideActions that the node's definitions could not be read. The LUs
    // are still applied then, but the prune below is skipped with the reason, as there is no list
    // to compare.
    DecideActions(known ? &now : nullptr, &plans);
    for (const ItemPlan &p : plans)
        (p.partner ? rep.partners : rep.locals).push_back(ApplyItemPlan(home, p, o.dryRun));
    if (o.prune) {
        if (!known)
            rep.pruneSkipped =
                std::string("the node's definitions cannot be read: ") + NodeResultMeaning(rc);
        else
            Prune(home, now, plans, o.dryRun, &rep);
    }
    return PrintApplyReport(rep, json);
}

} // namespace

// The options live in a shared_ptr because the parser writes into them after this function has
// returned.
void AddApplyCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<ApplyOptions>();
    CLI::App *cmd = app.add_subcommand(
        "apply", "Make the node as a state file says: its start, its local and partner LUs");
    Describe(cmd,
             "Reads the node's whole desired state from FILE (YAML, or JSON: by the name's\n"
             "extension, else JSON when the text begins with '{'; '-' reads standard input) and\n"
             "checks it whole: an unknown key, a value of the wrong type or one the library\n"
             "refuses is named with the file, the line and the key, and nothing is done.\n"
             "Then, in one process: START_ZEPH with the node part (the node is started, or its\n"
             "running configuration compared; --restart or restart_on_change: true restarts it\n"
             "when it differs), then DEFINE_LOCAL_LU_ZEPH and DEFINE_PARTNER_LU for each LU that\n"
             "the node lacks or holds with other values. A second apply of the same file changes\n"
             "nothing. --prune also deletes the LUs the file does not hold. --dry-run shows the\n"
             "plan (each part: create, unchanged, differs with the fields) and the ZEPH.RSP\n"
             "START_ZEPH would write, and changes nothing. Keys: zephctl(1), FILE FORMAT.");
    cmd->add_option("file", o->file, "The state file, YAML or JSON; '-' for standard input")
        ->required()
        ->type_name("FILE");
    cmd->add_flag("--dry-run", o->dryRun,
                  "Show what would be done and the ZEPH.RSP diff; create, change and run nothing");
    cmd->add_flag("--restart", o->restart,
                  "When the node runs a configuration other than the file's, stop it and start "
                  "it with the file's (as restart_on_change: true)");
    cmd->add_flag("--prune", o->prune, "Also delete the local and partner LUs the file lacks");
    AddKeyOption(cmd, o->key);
    AddJsonFlag(cmd, ctx);
    cmd->footer("Example (node.yml):\n"
                "  node:\n"
                "    fqcp_name: NETA.CP***\n"
                "    ip_address_mask: /24\n"
                "  local_lus:\n"
                "    - lu_name: LU***\n"
                "      ip_address_mask: /24\n"
                "  partner_lus:\n"
                "    - fqplu_name: NETA.LU***\n"
                "      partner_hostname: ws017\n"
                "      ip_address_mask: /24\n"
                "\n"
                "  zephctl apply node.yml --dry-run\n"
                "  zephctl apply node.yml\n"
                "Exit status: 0 the node is as the file says; 1 a part failed (the others were\n"
                "applied; the report says which and why); 2 the file is not valid (nothing done).");
    // Parsing only stores the work in ctx.run. The closure holds its own reference to the options,
    // so they last until it is called.
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunApply(*o, ctx.json); }; });
}

} // namespace zephctl
