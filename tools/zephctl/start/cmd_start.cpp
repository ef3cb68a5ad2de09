// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl start: START_ZEPH with an option for every input field; with
// --dry-run only what it would do, with --restart a running configuration
// that differs from the request is stopped first.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/tool_door.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/vocabulary/field_options.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/start/start_flow.h"
#include "tools/zephctl/start/start_look.h"
#include "tools/zephctl/vocabulary/block_words.h"
#include "tools/zephctl/start/start_plan.h"
#include "tools/zephctl/vocabulary/verb_options.h"
#include "tools/zephctl/report/verb_report.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

// Gathers the command's options into a START_ZEPH block and either describes what the verb would
// do or issues it. AddStartCommand binds the options to one shared StartOptions and stores the run
// for later; RunStart then fills the block through StartCall and passes it to PlanStart and
// PrintDryRun, or to IssueStart and PrintVerbReport. Each path ends in the exit status that
// RunStart returns. Only a restart tries to hold the node home, and it does so before IssueStart.
struct StartOptions {
    FieldValues fields; // one per field of the block a caller gives
    bool dryRun = false;
    bool restart = false;
};

// The block starts as all zeros, so bytes that neither the opcode nor Fill writes stay zero. Fill
// names the field that did not fit; that ends in an exception, not in a verb issued with part of
// the request.
VerbCall StartCall(const StartOptions &o) {
    VerbCall call{"START_ZEPH", StartZephFields(), std::vector<unsigned char>(sizeof(START_ZEPH))};
    reinterpret_cast<START_ZEPH *>(call.block.data())->opcode = OP_START_ZEPH;
    if (std::string field = o.fields.Fill(call.fields, call.block.data()); !field.empty())
        throw std::logic_error("the value for " + field + " does not fit the block");
    return call;
}

int PrintDryRun(const StartPlan &p, bool json) {
    // Tested before the general failure below: when the dry run itself failed, the plan's codes
    // must not be presented as what the verb would report.
    if (!p.ok && p.ownFailure)
        return ReportError(json, ExitFailure,
                           "start --dry-run: " + p.problem +
                               "; this is the dry run's own failure and tells nothing of what "
                               "START_ZEPH would do",
                           {{"cause", PlanCause(p)}});
    // Here the verb itself is expected to fail, so the exit status is the one that belongs to its
    // codes.
    if (!p.ok) {
        CodeDescription d = DescribeVerbCodes(OP_START_ZEPH, p.primaryRc, p.secondaryRc);
        std::string cause = p.failure.is_object() ? "; cause: " + CauseSummary(p.failure) : "";
        return ReportError(json, d.exitCode,
                           "start --dry-run: " + p.problem + "; START_ZEPH would report " +
                               CodePairName(d) + ": " + d.meaning + cause,
                           {{"cause", PlanCause(p)}});
    }
    const StartLook look = LookAtStart(p, startRestartHint, json);
    // A plan that is ok can still foresee that the node would not start; look.fails turns that
    // into a failing status for JSON and text alike.
    const int exitCode = look.fails ? ExitFailure : ExitOk;
    // Returns before the closing text lines, which would otherwise follow the JSON object and
    // spoil it for a parser.
    if (json) {
        PrintJson(look.json);
        return exitCode;
    }
    for (const std::string &line : look.lines)
        std::cout << line << "\n";
    if (look.fails)
        std::cout << "zephctl: START_ZEPH would not start the node: " << look.message << "\n";
    std::cout << "nothing was created or changed, no program was run\n";
    return exitCode;
}

int RunStart(StartOptions &o, bool json) {
    WarnIfNonContiguous("--mask", o.fields.Text("ip_address_mask"));
    VerbCall call = StartCall(o);
    // A view into call.block, not a copy: it shows the request only until something writes to the
    // block.
    const START_ZEPH &request = *reinterpret_cast<const START_ZEPH *>(call.block.data());
    // Decided before any hold is taken or verb issued, so --dry-run together with --restart only
    // plans the restart.
    if (o.dryRun) return PrintDryRun(PlanStart(request, o.restart), json);
    // A restart stops the node: not between the steps of an apply.
    const NodeHome home = NodeHome::Find();
    // Declared outside the condition so that it lives until the function returns, past IssueStart
    // and the report.
    NodeHome::Hold hold;
    // Only NODE_HOME_BUSY ends the command here. With no home found, or another result from
    // TakeHold, the start goes on.
    if (o.restart && home.Found() && home.TakeHold(holdWaitMs, &hold) == NODE_HOME_BUSY)
        return ReportError(json, ExitFailure,
                           "start --restart: the node home '" + Printable(home.Path()) +
                               "' is held by another administrator (an apply?); nothing was done");
    StartOutcome s = IssueStart(call, o.restart, o.fields.Text("key"));
    // Without an issued verb there are no codes to report, so this must come before s.result is
    // used.
    if (!s.issued) return ReportError(json, ExitFailure, "start --restart: " + s.failure, s.more);
    // The verb's codes can count as success while the node runs other values. Requiring ExitOk
    // leaves the status and text of an earlier failure as they are.
    if (!o.restart && !s.differences.empty() && s.exitCode == ExitOk) {
        // The node runs other values than requested: not what was asked.
        const std::string message = DiffersMessage(s.runningConfig, s.differences);
        s.exitCode = ExitFailure;
        // Set in both extras because the report prints only one of them; the status is changed
        // first so that "exit_code" agrees with it.
        s.extras.json["message"] = message;
        s.extras.lines.push_back("zephctl: " + message);
    }
    return PrintVerbReport(call, s.result, json, s.extras, s.exitCode);
}

} // namespace

// The options write into *o when the command line is parsed, after this function has returned; the
// shared pointer held by the callback keeps it alive until then.
void AddStartCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<StartOptions>();
    CLI::App *cmd = app.add_subcommand(
        "start", "Start the node's ZEPH feature (START_ZEPH), or compare with the running one");
    DescribeFromManual(cmd);
    const BlockWords words = StartWords();
    for (const OptionRow &row : words.rows)
        o->fields.Add(cmd, words.fields, row);
    cmd->add_flag("--dry-run", o->dryRun,
                  "Tell the branch the verb would take and show the ZEPH.RSP it would write (a "
                  "diff) or the running values that differ; create, change and run nothing");
    cmd->add_flag("--restart", o->restart,
                  "When a configuration that differs from the request runs, stop the node "
                  "and start it with the request");
    // Stored in the same FieldValues, where RunStart reads it again for IssueStart.
    AddKeyOption(cmd, o->fields.Text("key"));
    AddJsonFlag(cmd, ctx);
    cmd->footer("Examples:\n  zephctl start -n 'NETA.CP***' -m /24\n"
                "  gives NETA.CP02D on the host 192.168.5.77.\n"
                "  zephctl start -n 'NETA.CP***' -m /24 --dry-run");
    // Parsing only stores the run, and ctx.json is read when it is called. ctx is held by
    // reference and must outlive both functions; o is held by value.
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunStart(*o, ctx.json); }; });
}

} // namespace zephctl
