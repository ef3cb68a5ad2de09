// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl apply FILE: the node's whole desired state from one file, in one
// process. The file is checked whole before anything is done; then the node
// is started (or compared with), each LU that is missing or different is
// defined, and with --prune the definitions the file lacks are deleted.
#include <ctime>
#include <algorithm>
#include <memory>
#include <set>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "api/ZEPHAPI.h"
#include "api/tool_door.h"
#include "tools/zephctl/admin/apply_record.h"
#include "tools/zephctl/admin/verb_record.h"
#include "tools/zephctl/apply/apply_plan.h"
#include "tools/zephctl/apply/apply_report.h"
#include "tools/zephctl/apply/apply_run.h"
#include "tools/zephctl/apply/apply_start.h"
#include "tools/zephctl/apply/apply_state.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/vocabulary/verb_options.h"
#include "tools/zephctl/cli/home_choice.h"
#include "tools/zephctl/report/verb_events.h"
#include "tools/zephctl/report/verb_report.h"

namespace zephctl {

namespace {

std::string Where(const ItemPlan &p) {
    return " (" + p.item->Where() + ", line " + std::to_string(p.item->line) + ")";
}

// An item that does not run: the reason, for each LU part.
void NotRun(const std::vector<ItemPlan> &plans, const std::string &why, bool failed,
            ApplyReport *rep) {
    for (const ItemPlan &p : plans) {
        ItemOutcome o;
        o.plan = &p;
        o.failed = failed;
        o.skipped = !failed;
        o.message = why + Where(p);
        (p.partner ? rep->partners : rep->locals).push_back(std::move(o));
    }
}

// One LU as the plan has it; the verb in a real run. The node has answered
// for the plan's steps already: an item it refuses is not issued, in a dry
// run or not, so that both report the same.
// keepReport: the JSON report is printed, which shows each verb's codes,
// events and block.
// codeTable: where the kept code descriptions go.
ItemOutcome ApplyItemPlan(const ItemPlan &p, bool dryRun, bool deletedFirst, bool keepReport,
                          std::map<std::string, CodeDescription> *codeTable) {
    ItemOutcome o;
    o.plan = &p;
    if (p.nodeAnswer != NODE_HOME_OK) {
        o.failed = true;
        o.message = std::string(p.item->verb) +
                    ": the node refuses the definition: " + NodeResultMeaning(p.nodeAnswer) +
                    Where(p);
        return o;
    }
    // A name the library cannot complete (no address, say) fails the verb
    // too: it is issued, so that the report has the library's cause.
    if (!Completed(p) && dryRun) {
        o.failed = true;
        const CodeDescription codes = CompletionCodes(p);
        o.message =
            std::string(p.item->verb) + " " + CodePairName(codes) + ": " + codes.meaning + Where(p);
        return o;
    }
    if (Completed(p) && p.action == ItemAction::Unchanged) return o;
    o.deletedFirst = deletedFirst;
    if (dryRun) {
        o.changed = true;
        return o;
    }
    VerbCall call{p.item->verb, {}, p.item->Block()}; // the fields are not the verb's business
    const VerbResult r = IssueVerb(call);
    o.issued = true;
    o.changed = r.primaryRc == PRC_OK || deletedFirst;
    if (r.codes.exitCode != ExitOk) {
        o.failed = true;
        o.message = call.verb + " " + CodePairName(r.codes) + (r.codes.fromNode ? " [node]" : "") +
                    ": " + r.codes.meaning;
        if (r.trace.failure.is_object()) o.message += "; cause: " + CauseSummary(r.trace.failure);
        // Its old definition went in the batch before: say the LU is gone.
        if (deletedFirst)
            o.message += "; its definition was deleted before, so the node holds none for it";
        o.message += Where(p);
    }
    // The text report needs no more than the outcome and its message.
    if (!keepReport) return o;
    const CodeDescription &c = r.codes;
    const std::string key = c.primaryName + '\n' + c.secondaryName + '\n' + c.meaning + '\n' +
                            std::to_string(c.fromNode) + std::to_string(int(c.exitCode));
    o.codes = &codeTable->emplace(key, c).first->second;
    o.primaryRc = r.primaryRc;
    o.secondaryRc = r.secondaryRc;
    o.cause = r.trace.failure;
    o.events = nlohmann::ordered_json::to_cbor(r.trace.events);
    if (p.partner) o.issuedBlock = PackBlock(call.block);
    return o;
}

// The transaction's steps by kind, for its account.
LU_TRANSACTION_STEPS CountSteps(const std::vector<NodeLuStep> &steps) {
    LU_TRANSACTION_STEPS c{};
    c.steps = steps.size();
    for (const NodeLuStep &s : steps) {
        c.localDeletes += s.action == NODE_STEP_DELETE_LOCAL;
        c.partnerDeletes += s.action == NODE_STEP_DELETE_PARTNER;
        c.localDefines += s.action == NODE_STEP_DEFINE_LOCAL;
        c.partnerDefines += s.action == NODE_STEP_DEFINE_PARTNER;
    }
    return c;
}

// The plan's changes as one transaction of the node's: every item the
// node accepted and the prune land together, durable, or none does. The
// items it does not hold (refused by the trial, unchanged, or not
// completed by the library, whose verb is issued for its cause and never
// reaches the node) are reported as in the one-by-one path.
void ApplyInOneTransaction(const NodeHome &home, bool json, ApplyReport *rep) {
    LuPlan &plan = rep->plan;
    std::vector<NodeLuStep> steps;
    std::vector<StepOwner> owners;
    ChangeSteps(plan, &steps, &owners);
    LuChanges &tx = rep->luChanges;
    std::vector<NODE_STEP_RESULT> answers;
    int rc = NODE_HOME_OK;
    size_t refused = steps.size(); // the first step the node refused
    if (!steps.empty()) {
        tx.path = LuChanges::Path::Transaction;
        tx.steps = steps.size();
        const LU_TRANSACTION_STEPS counts = CountSteps(steps);
        VerbEvents ev = CollectVerbEvents([&] {
            LuTransactionStart(&counts);
            rc = home.CommitSteps(steps, &answers);
            for (size_t i = 0; rc == NODE_HOME_REFUSED && i < answers.size(); i++)
                if (answers[i].result != NODE_HOME_OK) {
                    refused = i;
                    break;
                }
            tx.committed = rc == NODE_HOME_OK;
            if (!tx.committed)
                tx.cause = refused < steps.size()
                               ? "the node refused step " + std::to_string(refused + 1) + " (" +
                                     NodeResultMeaning(answers[refused].result) + ")"
                               : std::string("the node could not make the steps: ") +
                                     NodeResultMeaning(rc);
            const NODE_STEP_RESULT end =
                tx.committed ? NODE_STEP_RESULT{}
                : refused < answers.size()
                    ? answers[refused]
                    : NODE_STEP_RESULT{rc, QVN_SRC_STATE_ERROR, QVN_PRC_NODE_FAILURE, 0};
            LuTransactionEnd(tx.committed, tx.cause.c_str(),
                             refused < steps.size() ? refused + 1 : 0, end.primary_rc,
                             end.secondary_rc);
        });
        tx.events = std::move(ev.events);
    }
    // Each item's step: its definition (the last of its steps).
    std::vector<size_t> stepOf(plan.items.size(), steps.size());
    for (size_t i = 0; i < owners.size(); i++)
        if (!owners[i].prune) stepOf[owners[i].index] = i;
    const std::string rolledBack = "not applied: the node's transaction was rolled back (" +
                                   tx.cause + "), so the node holds its LU definitions as before";
    size_t partners = 0;
    for (const ItemPlan &p : plan.items)
        partners += p.partner;
    rep->locals.reserve(plan.items.size() - partners);
    rep->partners.reserve(partners);
    size_t lastIssued[2] = {plan.items.size(), plan.items.size()}; // local, partner
    for (size_t i = 0; i < plan.items.size(); i++) {
        const ItemPlan &p = plan.items[i];
        auto &list = p.partner ? rep->partners : rep->locals;
        if (!Defines(p)) {
            // Refused by the trial, unchanged, or not completed.
            list.push_back(ApplyItemPlan(p, false, false, json, &rep->issuedCodes));
            continue;
        }
        ItemOutcome o;
        o.plan = &p;
        o.issued = true;
        o.changed = tx.committed;
        o.deletedFirst = tx.committed && p.deleteFirst;
        const size_t s = stepOf[i];
        const NODE_STEP_RESULT a = s < answers.size() ? answers[s] : NODE_STEP_RESULT{rc, 0, 0, 0};
        if (!tx.committed) {
            o.failed = true;
            o.message = s == refused || (p.deleteFirst && s == refused + 1)
                            ? std::string(p.item->verb) + ": the node refuses the definition: " +
                                  NodeResultMeaning(a.result) + "; " + rolledBack
                            : rolledBack;
            o.message += Where(p);
        }
        lastIssued[p.partner] = i;
        if (json) {
            const std::vector<unsigned char> block = p.item->Block();
            const auto *h = reinterpret_cast<const ZEPH_HDR *>(block.data());
            const CodeDescription c = DescribeVerbCodes(h->opcode, a.primary_rc, a.secondary_rc);
            const std::string key = c.primaryName + '\n' + c.secondaryName + '\n' + c.meaning +
                                    '\n' + std::to_string(c.fromNode) +
                                    std::to_string(int(c.exitCode));
            o.codes = &rep->issuedCodes.emplace(key, c).first->second;
            o.primaryRc = a.primary_rc;
            o.secondaryRc = a.secondary_rc;
            o.events = nlohmann::ordered_json::to_cbor(nlohmann::ordered_json::array());
            if (p.partner)
                o.issuedBlock = PackBlock(p.CompletedBlock().empty() ? block : p.CompletedBlock());
        }
        list.push_back(std::move(o));
    }
    // The node's answer to a step is the answer its verb gives: each verb's
    // last result, as the verbs issued one by one note it. Of a rolled-back
    // transaction only the refused step's answer is a result.
    if (!tx.committed) {
        lastIssued[0] = lastIssued[1] = plan.items.size();
        if (refused < owners.size() && !owners[refused].prune)
            lastIssued[0] = owners[refused].index;
    }
    for (size_t i : lastIssued) {
        if (i >= plan.items.size()) continue;
        const ItemPlan &p = plan.items[i];
        const size_t s = stepOf[i];
        const NODE_STEP_RESULT a = s < answers.size() ? answers[s] : NODE_STEP_RESULT{rc, 0, 0, 0};
        const std::vector<unsigned char> block = p.item->Block();
        const auto *h = reinterpret_cast<const ZEPH_HDR *>(block.data());
        const CodeDescription c = DescribeVerbCodes(h->opcode, a.primary_rc, a.secondary_rc);
        NoteVerbResult(p.item->verb, {static_cast<int64_t>(time(nullptr)), a.primary_rc,
                                      a.secondary_rc, c.primaryName, c.secondaryName});
    }
    if (!plan.prune) return;
    for (const PruneItem &item : plan.pruned)
        rep->pruned.push_back({item, tx.committed, tx.committed ? "" : rolledBack});
}

bool AnyFailed(const ApplyReport &rep) {
    for (const auto *list : {&rep.locals, &rep.partners})
        for (const ItemOutcome &o : *list)
            if (o.failed) return true;
    return rep.node.failed;
}

// The LU parts, once the node part succeeded: the node's definitions read
// once, the plan tried by the node, then (not in a dry run) the deletes that
// free names and aliases as one batch, the definitions, and the prune as one
// batch when every other part succeeded.
void ApplyLus(const NodeHome &home, const ApplyOptions &o, bool json, ApplyReport *rep) {
    LuPlan &plan = rep->plan;
    bool prune = o.prune;
    for (const ItemPlan &p : plan.items)
        if (prune && !Completed(p)) {
            prune = false;
            rep->pruneSkipped = "the name of " + p.item->Where() +
                                " could not be completed, so what the file holds is not known";
        }
    NodeLus now;
    int rc = home.ReadLus(&now);
    if (rc != NODE_HOME_OK) {
        const std::string why =
            std::string("the node's definitions cannot be read: ") + NodeResultMeaning(rc);
        NotRun(plan.items, why, true, rep);
        if (o.prune) rep->pruneSkipped = why;
        return;
    }
    DecideActions(now, prune, &plan);
    now = NodeLus(); // the plan holds what it needs
    rc = TryPlan(home, &plan);
    if (rc != NODE_HOME_OK) {
        const std::string why =
            std::string("the node cannot answer for the definitions: ") + NodeResultMeaning(rc);
        NotRun(plan.items, why, true, rep);
        if (o.prune) rep->pruneSkipped = why;
        return;
    }
    if (o.prune && !plan.prune && rep->pruneSkipped.empty()) rep->pruneSkipped = plan.pruneSkipped;
    if (home.CanCommit() && !o.dryRun) return ApplyInOneTransaction(home, json, rep);
    // Else the steps one by one; a dry run shows the path a real run takes.
    size_t steps = plan.prune ? plan.pruned.size() : 0;
    for (const ItemPlan &p : plan.items)
        steps += Defines(p) ? 1 + p.deleteFirst : 0;
    if (steps) {
        rep->luChanges.path =
            home.CanCommit() ? LuChanges::Path::Transaction : LuChanges::Path::OneByOne;
        rep->luChanges.steps = steps;
    }

    // Names and aliases that move are freed first, in one batch.
    std::vector<std::string> first[2];
    for (const ItemPlan &p : plan.items)
        if (Defines(p) && p.deleteFirst) first[p.partner].push_back(p.Name());
    if (plan.prune)
        for (const PruneItem &item : plan.pruned)
            if (item.frees) first[item.partner].push_back(item.name);
    if (!o.dryRun && (!first[0].empty() || !first[1].empty())) {
        int deleted = 0;
        rc = home.DeleteLus(first[0], first[1], &deleted);
        if (rc != NODE_HOME_OK) {
            NotRun(plan.items,
                   std::string("the definitions to replace cannot be deleted: ") +
                       NodeResultMeaning(rc),
                   true, rep);
            if (o.prune) rep->pruneSkipped = "a part failed, so the node is not as the file says";
            return;
        }
    }
    size_t partners = 0;
    for (const ItemPlan &p : plan.items)
        partners += p.partner;
    rep->locals.reserve(plan.items.size() - partners);
    rep->partners.reserve(partners);
    for (const ItemPlan &p : plan.items)
        (p.partner ? rep->partners : rep->locals)
            .push_back(
                ApplyItemPlan(p, o.dryRun, Defines(p) && p.deleteFirst, json, &rep->issuedCodes));
    if (!plan.prune) return;
    for (const PruneItem &item : plan.pruned)
        if (item.frees) rep->pruned.push_back({item, true, ""});
    if (AnyFailed(*rep)) {
        rep->pruneSkipped = "a part failed, so the node is not as the file says";
        return;
    }
    std::vector<std::string> rest[2];
    for (const PruneItem &item : plan.pruned)
        if (!item.frees) rest[item.partner].push_back(item.name);
    int deleted = 0;
    rc = o.dryRun || (rest[0].empty() && rest[1].empty())
             ? NODE_HOME_OK
             : home.DeleteLus(rest[0], rest[1], &deleted);
    for (const PruneItem &item : plan.pruned)
        if (!item.frees)
            rep->pruned.push_back(
                {item, rc == NODE_HOME_OK, rc == NODE_HOME_OK ? "" : NodeResultMeaning(rc)});
}

// The report, and what a real run leaves on record in the node home.
int Finish(const NodeHome &home, const ApplyOptions &o, ApplyReport &rep, bool json,
           ApplyOutcome *out) {
    const ApplyTally tally = TallyApplyReport(rep);
    out->changes = tally.changes;
    out->failed = tally.failed;
    if (o.beforeReport) rep.extra = o.beforeReport(*out);
    const int exitCode = PrintApplyReport(rep, json);
    if (!o.dryRun) RecordApplyOutcome(home.Path(), o.file, tally, exitCode);
    return exitCode;
}

// The names' problems (the library's checks of the completed blocks) join
// the file's own, so that one run reports every problem there is: all but
// those of a key that has one already, or of an item refused whole.
void AddNameProblems(std::vector<ApplyProblem> named, std::vector<ApplyProblem> *problems) {
    std::set<std::string> keys;
    for (const ApplyProblem &p : *problems)
        keys.insert(p.key);
    const size_t own = problems->size();
    for (ApplyProblem &p : named)
        if (!keys.count(p.key) && !keys.count(p.key.substr(0, p.key.find('.'))))
            problems->push_back(std::move(p));
    if (problems->size() > own)
        std::stable_sort(
            problems->begin(), problems->end(),
            [](const ApplyProblem &a, const ApplyProblem &b) { return a.line < b.line; });
}

} // namespace

int RunApply(const ApplyOptions &o, bool json, ApplyOutcome *outcome) {
    ApplyOutcome ignored;
    ApplyOutcome &out = outcome ? *outcome : ignored;
    ApplyState state;
    std::vector<ApplyProblem> problems;
    if (!LoadApplyFile(o.file, o.key, &state, &problems)) {
        // A file that parsed gets its names checked too.
        if (state.walked) {
            std::vector<ApplyProblem> named;
            CompleteItems(state, &named);
            CheckNodeRequest(state, &named);
            AddNameProblems(std::move(named), &problems);
        }
        return ReportInvalidFile(problems, json);
    }
#if defined(__GLIBC__)
    // The file's text and tree are gone: their pages go back to the system
    // rather than lie idle beside the plan (glibc keeps freed small blocks;
    // musl returns them of itself).
    malloc_trim(0);
#endif
    ApplyReport rep;
    rep.plan.items = CompleteItems(state, &problems);
    const std::vector<ItemPlan> &plans = rep.plan.items;
    CheckNodeRequest(state, &problems);
    if (!problems.empty()) return ReportInvalidFile(problems, json);
    // The keys' lines served the file's messages; the run needs them no more.
    for (auto *list : {&state.locals, &state.partners})
        for (ApplyItem &item : *list)
            item.keyLines = decltype(item.keyLines)(); // "= {}" would keep the room

    rep.file = state.file;
    rep.dryRun = o.dryRun;
    rep.prune = o.prune;
    rep.detailedExit = o.detailedExit && o.dryRun;
    rep.changesOnly = o.changesOnly;

    // One hold on the node home from the first read to the last change:
    // another apply, "lu delete" or define-* waits for it. A dry run
    // changes nothing, not even the hold's file: it asks whether the hold
    // could be had, as the real run would fail without it.
    const NodeHome home = NodeHome::Find();
    NodeHome::Hold hold;
    std::string blocked;
    if (!home.Found()) {
        blocked = HomeResultText(home.FindResult());
    } else if (int rc = o.dryRun ? home.CanHold() : home.TakeHold(holdWaitMs, &hold);
               rc != NODE_HOME_OK) {
        blocked = "the node home cannot be held (" + std::string(NodeResultMeaning(rc)) +
                  "; another apply or administrator may hold it)";
    }
    if (!blocked.empty()) {
        rep.node = NodeNotRun(state, blocked);
        NotRun(plans, blocked, true, &rep);
        if (o.prune) rep.pruneSkipped = blocked;
        out.failed = true;
        return PrintApplyReport(rep, json);
    }
    out.planned = true;

    rep.node = ApplyNodePart(state, o.restart || state.restartOnChange, o.dryRun, o.key, json);
    if (rep.node.failed) {
        // The LUs stay as they are: no node half in the old state, half in
        // the new.
        NotRun(plans, "not applied: the node part failed", false, &rep);
        if (o.prune) rep.pruneSkipped = "the node part failed";
        return Finish(home, o, rep, json, &out);
    }
    ApplyLus(home, o, json, &rep);
    return Finish(home, o, rep, json, &out);
}

void AddApplyCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<ApplyOptions>();
    CLI::App *cmd = app.add_subcommand(
        "apply", "Make the node as a state file says: its start, its local and partner LUs");
    DescribeFromManual(cmd);
    cmd->add_option("file", o->file, "The state file, YAML or JSON; '-' for standard input")
        ->required()
        ->type_name("FILE");
    cmd->add_flag("--dry-run", o->dryRun,
                  "Show what would be done and the ZEPH.RSP diff; create, change and run nothing");
    cmd->add_flag("--restart", o->restart,
                  "When the node runs a configuration other than the file's, stop it and start "
                  "it with the file's (as restart_on_change: true)");
    cmd->add_flag("--prune", o->prune, "Also delete the local and partner LUs the file lacks");
    cmd->add_flag("--detailed-exitcode", o->detailedExit,
                  "With --dry-run: exit 5 when something would change, 0 when nothing would");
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
                "Exit status: 0 the node is as the file says; 1 a part failed (the other LU parts\n"
                "were applied, none when the node part failed; the report says which and why);\n"
                "2 the file is not valid (nothing done); with --dry-run --detailed-exitcode, 5\n"
                "something would change (0: nothing would).");
    cmd->callback([&ctx, o] {
        ctx.run = [&ctx, o] {
            if (o->detailedExit && !o->dryRun)
                return ReportError(ctx.json, ExitUsage,
                                   "apply: --detailed-exitcode tells a dry run's outcome; give "
                                   "--dry-run too");
            return RunApply(*o, ctx.json);
        };
    });
}

} // namespace zephctl
