// zephctl stop: STOP_ZEPH, which runs the node's stop command. The verb
// reports 0 and 0 whatever came of it, so zephctl reads the node's state
// before and after and tells the truth: a node still running is a failure,
// with the cause where it can be found.
#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/exit_codes.h"
#include "tools/zephctl/node_view.h"
#include "tools/zephctl/program_lookup.h"
#include "tools/zephctl/stop_flow.h"
#include "tools/zephctl/verb_options.h"
#include "tools/zephctl/verb_report.h"

namespace zephctl {

// Looks QVSTOP up itself to tell two cases apart: no path found gives the lookup's problem, a path
// found names the command that left the node running. A pid of 0 is left out of the text; a pid of
// 4711 gives "the node (pid 4711) still runs".
std::string StillRunningCause(const NodeView &after) {
    ProgramLookup stop = FindProgram("QVSTOP");
    std::string pid = after.status.pid ? " (pid " + std::to_string(after.status.pid) + ")" : "";
    if (stop.path.empty())
        return "the node" + pid +
               " still runs: the stop command QVSTOP could not be run: " + stop.problem;
    return "the node" + pid + " still runs after " + stop.path + " ABNORMAL";
}

StopOutcome IssueStop(const std::string &key) {
    StopOutcome s{{"STOP_ZEPH", StopZephFields(), std::vector<unsigned char>(sizeof(STOP_ZEPH))},
                  {},
                  false,
                  false,
                  ""};
    STOP_ZEPH *b = reinterpret_cast<STOP_ZEPH *>(s.call.block.data());
    b->opcode = OP_STOP_ZEPH;
    PutAscii(b->key, sizeof b->key, key);
    // The two looks must enclose the verb: this one has to come before IssueVerb, or a node that
    // the verb stopped would be reported as not running beforehand.
    s.activeBefore = LookAtNode().Running();
    s.result = IssueVerb(s.call);
    NodeView after = LookAtNode();
    s.activeAfter = after.Running();
    // The message stays empty when the node is down, so activeAfter, not the verb's codes, decides
    // whether there is a cause to report.
    if (s.activeAfter) s.message = StillRunningCause(after);
    return s;
}

namespace {

// Turns the outcome of IssueStop into the report and the exit status.
int RunStop(const std::string &key, bool json) {
    StopOutcome s = IssueStop(key);
    ReportExtras extras;
    // True for a node that ran before and is down after; stopping a node that was already down
    // gives false, and so does one that still runs.
    extras.json["changed"] = s.activeBefore && !s.activeAfter;
    extras.json["active_before"] = s.activeBefore;
    extras.json["active_after"] = s.activeAfter;
    int exitCode = s.result.codes.exitCode;
    if (s.activeAfter) {
        // Replaces the exit status derived from the verb's codes, while s.result goes into the
        // report as it was returned.
        exitCode = ExitFailure;
        extras.json["message"] = s.message;
        extras.lines.push_back("zephctl: " + s.message);
    } else {
        extras.lines.push_back(s.activeBefore ? "the node is stopped"
                                              : "the node was not running; it is stopped");
    }
    return PrintVerbReport(s.call, s.result, json, extras, exitCode);
}

} // namespace

void AddStopCommand(CLI::App &app, Context &ctx) {
    // Shared with the callback, because the key option is filled in after this function has
    // returned.
    auto key = std::make_shared<std::string>();
    CLI::App *cmd = app.add_subcommand("stop", "Stop the node (STOP_ZEPH)");
    Describe(cmd, "Issues STOP_ZEPH: the library runs the node's stop command QVSTOP ABNORMAL\n"
                  "(found along PATH) and waits for it. The verb reports no failure of its\n"
                  "own, whether or not a node was running, so zephctl reads the node's state\n"
                  "afterwards: a node still running is a failure (exit status 1) with its\n"
                  "cause. LU definitions stay at the node.");
    AddKeyOption(cmd, *key);
    AddJsonFlag(cmd, ctx);
    cmd->callback([&ctx, key] { ctx.run = [&ctx, key] { return RunStop(*key, ctx.json); }; });
}

} // namespace zephctl
