// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl stop: STOP_ZEPH, which runs the node's stop command. The verb
// reports 0 and 0 whatever came of it, so zephctl reads the node's state
// before and after and tells the truth: a node still running is a failure,
// with the cause the library's events give.
#include <memory>
#include <optional>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/start/stop_flow.h"
#include "tools/zephctl/vocabulary/verb_options.h"
#include "tools/zephctl/report/verb_report.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/home_choice.h"

namespace zephctl {

std::string StillRunningCause(const NodeView &after, const VerbEvents &trace) {
    std::string pid = after.status.pid ? " (pid " + std::to_string(after.status.pid) + ")" : "";
    std::string still = "the node" + pid + " still runs";
    if (trace.failure.is_object()) return still + ": " + CauseSummary(trace.failure);
    // The stop command as the library ran it: its start (program, argv),
    // then its end (exit_status, signal, or error: with errno, it never
    // started).
    std::string command, ending;
    for (const auto &e : trace.events) {
        if (e.value("event", "") != "program") continue;
        if (e.contains("argv") && e["argv"].is_array()) {
            command.clear();
            for (const auto &a : e["argv"])
                command += (command.empty() ? "" : " ") +
                           (a.is_string() ? a.get<std::string>() : a.dump());
        } else if (e.contains("exit_status")) {
            ending = " ended with exit status " + e["exit_status"].dump();
        } else if (e.contains("signal")) {
            ending = " was ended by signal " + e["signal"].dump();
        } else if (e.contains("errno")) {
            ending = ": it could not be started: " + e.value("error", "");
        } else if (e.contains("error")) {
            ending = ": " + e.value("error", "");
        }
    }
    if (command.empty()) {
        if (!trace.captured) return still + " after the stop command (" + trace.problem + ")";
        return still + ": the library ran no stop command";
    }
    return still + " after " + command + (ending.empty() ? "" : ending);
}

namespace {

std::optional<bool> Active(const NodeView &v) {
    return v.found ? std::optional<bool>(v.Running()) : std::nullopt;
}

nlohmann::ordered_json Known(const std::optional<bool> &b) {
    return b ? nlohmann::ordered_json(*b) : nlohmann::ordered_json();
}

} // namespace

StopOutcome IssueStop(const std::string &key) {
    StopOutcome s{{"STOP_ZEPH", StopZephFields(), std::vector<unsigned char>(sizeof(STOP_ZEPH))},
                  {},
                  std::nullopt,
                  std::nullopt,
                  ""};
    STOP_ZEPH *b = reinterpret_cast<STOP_ZEPH *>(s.call.block.data());
    b->opcode = OP_STOP_ZEPH;
    PutAscii(b->key, sizeof b->key, key);
    s.activeBefore = Active(LookAtNode());
    s.result = IssueVerb(s.call);
    NodeView after = LookAtNode();
    s.activeAfter = Active(after);
    if (!s.activeAfter)
        s.message = "whether the node still runs is not known: its state cannot be read (" +
                    (after.rc == NODE_HOME_NOT_FOUND ? HomeResultText(after.rc) : after.problem) +
                    ")";
    else if (*s.activeAfter)
        s.message = StillRunningCause(after, s.result.trace);
    return s;
}

namespace {

int RunStop(const std::string &key, bool json) {
    // Not between the steps of an apply (or an "lu delete") that holds the
    // home: it would go on over a stopped node and report it as applied. A
    // home that cannot be held for another reason is the stop's to report.
    const NodeHome home = NodeHome::Find();
    NodeHome::Hold hold;
    if (home.Found() && home.TakeHold(holdWaitMs, &hold) == NODE_HOME_BUSY)
        return ReportError(json, ExitFailure,
                           "the node home '" + Printable(home.Path()) +
                               "' is held by another administrator (an apply?); the node was not "
                               "stopped");
    StopOutcome s = IssueStop(key);
    ReportExtras extras;
    // changed only when both looks were made.
    extras.json["changed"] = s.activeBefore && s.activeAfter
                                 ? nlohmann::ordered_json(*s.activeBefore && !*s.activeAfter)
                                 : nlohmann::ordered_json();
    extras.json["active_before"] = Known(s.activeBefore);
    extras.json["active_after"] = Known(s.activeAfter);
    int exitCode = s.result.codes.exitCode;
    if (!s.Stopped()) {
        exitCode = s.activeAfter ? ExitFailure : ExitNodeUnknown;
        extras.json["message"] = s.message;
        extras.lines.push_back("zephctl: " + s.message);
    } else if (!s.activeBefore) {
        extras.lines.push_back("the node is stopped (whether it ran before is not known)");
    } else {
        extras.lines.push_back(*s.activeBefore ? "the node is stopped"
                                               : "the node was not running; it is stopped");
    }
    return PrintVerbReport(s.call, s.result, json, extras, exitCode);
}

} // namespace

void AddStopCommand(CLI::App &app, Context &ctx) {
    auto key = std::make_shared<std::string>();
    CLI::App *cmd = app.add_subcommand("stop", "Stop the node (STOP_ZEPH)");
    DescribeFromManual(cmd);
    AddKeyOption(cmd, *key);
    AddJsonFlag(cmd, ctx);
    cmd->callback([&ctx, key] { ctx.run = [&ctx, key] { return RunStop(*key, ctx.json); }; });
}

} // namespace zephctl
