// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH with the restart done first and the branch the verb took.
#include "tools/zephctl/start/start_flow.h"

#include <cstring>
#include <optional>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/cli/interrupt_note.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/cli/progress.h"
#include "tools/zephctl/start/start_phase.h"
#include "tools/zephctl/start/stop_flow.h"

namespace zephctl {

namespace {

// The configuration the node runs, as the verb's last kernel query (the one
// under its lock) found it; "" when its events do not say.
std::string RunningConfig(const VerbEvents &trace) {
    std::string name;
    for (const auto &e : trace.events)
        if (e.value("event", "") == "node_call" && e.value("call", "") == "QvkQueryServices" &&
            e.contains("active_config"))
            name = e.value("active_config", "");
    return name;
}

// What the node's state before and after a START_ZEPH shows of it, for a
// verb that gave no account: a node that was stopped and now
// runs was started; one that ran and runs with the same process was
// compared; a node that was stopped and still is saw no branch (changed
// false). Anything else is not known (changed none, branch none).
struct Observed {
    LOOK_BRANCH branch = LOOK_BRANCH_NONE;
    std::optional<bool> changed;
};

std::optional<Observed> ObserveStart(const NodeView &before, const NodeView &after) {
    Observed o;
    if (!before.found || !after.found) return o;
    if (!after.Running()) {
        if (!before.Running()) o.changed = false;
    } else if (!before.Running()) {
        o.branch = LOOK_BRANCH_START;
        o.changed = true;
    } else if (before.status.pid != 0 && before.status.pid == after.status.pid) {
        o.branch = LOOK_BRANCH_COMPARE;
        o.changed = false;
    }
    return o;
}

} // namespace

nlohmann::ordered_json DifferencesJson(const std::vector<FieldChange> &differences,
                                       const unsigned char *requested, const unsigned char *node) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FieldChange &c : differences)
        list.push_back({{"field", c.field->name},
                        {"node", FieldJson(*c.field, node)},
                        {"requested", FieldJson(*c.field, requested)}});
    return list;
}

std::string DiffersMessage(const std::string &config, const std::vector<FieldChange> &differences,
                           const char *hint) {
    std::string s = "the node runs configuration " + (config.empty() ? "(not named)" : config) +
                    " with other values than requested:";
    for (size_t i = 0; i < differences.size(); i++)
        s += (i ? ", " : " ") + differences[i].field->name + " (requested " +
             differences[i].before + ", node " + differences[i].after + ")";
    return s + "; " + hint;
}

nlohmann::ordered_json PlanCause(const StartPlan &p) {
    if (!p.ownFailure && p.failure.is_object()) return p.failure;
    nlohmann::ordered_json c = {{"message", p.problem}};
    if (!p.problemFile.empty()) c["file"] = p.problemFile;
    if (p.problemErrno != 0) {
        c["errno"] = p.problemErrno;
        c["error"] = strerror(p.problemErrno);
    }
    return c;
}

nlohmann::ordered_json StartPlanJson(const StartPlan &p) {
    const std::vector<FieldInfo> fields = StartZephFields();
    const unsigned char *completed = reinterpret_cast<const unsigned char *>(&p.completed);
    const unsigned char *running = reinterpret_cast<const unsigned char *>(&p.running);
    std::vector<FieldChange> changes;
    if (p.branch == LOOK_BRANCH_COMPARE || p.restart)
        changes = DiffFields(fields, completed, running);
    nlohmann::ordered_json j;
    j["dry_run"] = true;
    j["branch"] = BranchJson(p.branch, p.restart);
    j["changed"] = p.branch == LOOK_BRANCH_START;
    j["changes"] = DifferencesJson(changes, completed, running);
    j["diff"] = p.diff;
    j["rsp_path"] = p.rspPath;
    j["rsp_before"] = p.rspBefore;
    j["rsp_after"] = p.rspAfter;
    j["diff_base"] = p.diffBasePath;
    j["config_dir"] = p.configDir;
    j["default_config"] = p.defaultConfig;
    j["active_config"] = p.activeConfig;
    j["block"] = BlockJson(fields, completed);
    return j;
}

StartOutcome IssueStart(VerbCall &call, bool restart, const std::string &key) {
    StartOutcome s;
    const START_ZEPH &request = *reinterpret_cast<const START_ZEPH *>(call.block.data());

    // restart stops the node only when the look finds a running
    // configuration that differs and could rewrite the request; a look that
    // cannot be made fails, the node left as it is.
    std::optional<StopOutcome> stop;
    std::string stoppedConfig;
    if (restart) {
        StartPlan plan = PlanStart(request, true);
        if (!plan.ok) {
            s.failure = "cannot tell whether the node must be restarted, so it is left as it is: " +
                        plan.problem +
                        (plan.failure.is_object() && !plan.ownFailure
                             ? "; cause: " + CauseSummary(plan.failure)
                             : "");
            s.more = {{"cause", PlanCause(plan)}};
            return s;
        }
        if (plan.restart) {
            stop = IssueStop(key);
            if (!stop->Stopped()) {
                s.failure = "cannot stop the node running configuration " + plan.activeConfig +
                            ": " + stop->message;
                s.more = {{"cause", stop->result.trace.failure},
                          {"events", stop->result.trace.events}};
                return s;
            }
            stoppedConfig = plan.activeConfig;
        }
    }

    // The node before the verb: what changed, should the verb's account
    // not say which branch it took.
    const NodeView before = LookAtNode();
    s.result = IssueVerb(call, [](const std::function<void()> &issue) {
        InterruptNote note("START_ZEPH");
        // The watch reads the node's state: only for a line that is shown.
        if (!ProgressLine::Wanted()) return issue();
        StartPhaseWatch watch;
        ProgressLine progress([&watch] { return watch.Phase(); });
        issue();
    });
    s.issued = true;
    const VerbResult &r = s.result;
    // The branch is the one the verb reports having taken under its lock;
    // without any account of the verb, the looks before and after tell
    // what they can.
    const bool restarted = stop.has_value();
    const std::optional<Observed> seen =
        r.trace.events.empty() ? ObserveStart(before, LookAtNode()) : std::nullopt;
    const LOOK_BRANCH took = seen ? seen->branch : r.trace.branch;
    const bool replaced = took == LOOK_BRANCH_COMPARE && r.primaryRc == PRC_OK &&
                          r.secondaryRc == SRC_VALUES_REPLACED;
    s.exitCode = r.codes.exitCode;
    s.changed = restarted || (took == LOOK_BRANCH_START && r.primaryRc == PRC_OK) ||
                (seen && seen->changed == true);
    s.branch = took;
    s.restarted = restarted;
    // Not known (null) only when nothing shows a change and the looks
    // could not tell either.
    s.extras.json["changed"] = !s.changed && seen && !seen->changed
                                   ? nlohmann::ordered_json()
                                   : nlohmann::ordered_json(s.changed);
    s.extras.json["branch"] = BranchJson(took, restarted && took == LOOK_BRANCH_START);
    s.extras.json["restarted"] = restarted;
    const std::string running = RunningConfig(r.trace);
    s.runningConfig = running;
    if (took == LOOK_BRANCH_COMPARE) s.extras.json["differences"] = nlohmann::ordered_json::array();
    if (replaced) {
        // The request as the verb completed it (the block before the verb,
        // completed again) against the running values the verb put in.
        const START_ZEPH completed =
            CompletedRequest(*reinterpret_cast<const START_ZEPH *>(r.before.data()));
        const unsigned char *c = reinterpret_cast<const unsigned char *>(&completed);
        s.differences = DiffFields(call.fields, c, call.block.data());
        s.extras.json["differences"] = DifferencesJson(s.differences, c, call.block.data());
    }
    if (restarted) {
        std::vector<const VerbResult *> both{&stop->result, &r};
        s.extras.json["events"] = JoinedEvents(both);
    }
    if (restarted && took == LOOK_BRANCH_START)
        s.extras.lines.push_back("restarted: the node ran configuration " + stoppedConfig +
                                 ", which differed from the request");
    else if (took == LOOK_BRANCH_COMPARE) {
        const std::string name = running.empty() ? "(not named)" : running;
        if (restarted)
            s.extras.lines.push_back("the node was stopped, but another start ran it with "
                                     "configuration " +
                                     name + " first; the request was compared with it");
        else if (s.differences.empty())
            s.extras.lines.push_back("unchanged: the node runs configuration " + name +
                                     "; the request was compared with it");
        else {
            s.extras.lines.push_back("not started: the node runs configuration " + name +
                                     " with other values (requested -> node):");
            for (const FieldChange &c : s.differences)
                s.extras.lines.push_back("  " + c.field->name + "  " + c.before + " -> " + c.after);
        }
    }
    if (restart && replaced) {
        // Another start ran the node with its own configuration meanwhile.
        s.exitCode = ExitFailure;
        std::string message = "start --restart: another start ran the node with a different "
                              "configuration meanwhile; the node does not run the request";
        s.extras.json["message"] = message;
        s.extras.lines.push_back("zephctl: " + message);
    }
    return s;
}

} // namespace zephctl
