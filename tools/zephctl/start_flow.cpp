// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH with the restart done first and the branch the verb took.
#include "tools/zephctl/start_flow.h"

#include <cstring>
#include <optional>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/exit_codes.h"
#include "tools/zephctl/interrupt_note.h"
#include "tools/zephctl/progress.h"
#include "tools/zephctl/start_phase.h"
#include "tools/zephctl/stop_flow.h"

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

} // namespace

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
    if (p.branch != "start") changes = DiffFields(fields, completed, running);
    nlohmann::ordered_json j;
    j["dry_run"] = true;
    j["branch"] = p.branch;
    j["changed"] = p.branch != "compare";
    j["changes"] = ChangesJson(changes, "from", completed, "to", running);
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
        if (plan.branch == "restart") {
            stop = IssueStop(key);
            if (stop->activeAfter) {
                s.failure = "cannot stop the node running configuration " + plan.activeConfig +
                            ": " + stop->message;
                s.more = {{"cause", stop->result.trace.failure},
                          {"events", stop->result.trace.events}};
                return s;
            }
            stoppedConfig = plan.activeConfig;
        }
    }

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
    // The branch is the one the verb reports having taken under its lock.
    const std::string &took = r.trace.branch;
    const bool restarted = stop.has_value();
    const bool replaced =
        took == "compare" && r.primaryRc == PRC_OK && r.secondaryRc == SRC_VALUES_REPLACED;
    s.exitCode = r.codes.exitCode;
    s.changed = restarted || (took == "start" && r.primaryRc == PRC_OK);
    s.branch = restarted && took == "start" ? "restart" : took;
    s.extras.json["changed"] = s.changed;
    if (took.empty())
        s.extras.json["branch"] = nullptr;
    else
        s.extras.json["branch"] = s.branch;
    s.extras.json["restarted"] = restarted;
    if (restarted) {
        std::vector<const VerbResult *> both{&stop->result, &r};
        s.extras.json["events"] = JoinedEvents(both);
    }
    if (restarted && took == "start")
        s.extras.lines.push_back("restarted: the node ran configuration " + stoppedConfig +
                                 ", which differed from the request");
    else if (took == "compare") {
        std::string running = RunningConfig(r.trace);
        if (running.empty()) running = "(not named)";
        s.extras.lines.push_back(restarted
                                     ? "the node was stopped, but another start ran it with "
                                       "configuration " +
                                           running + " first; the request was compared with it"
                                     : "unchanged: the node runs configuration " + running +
                                           "; the request was compared with it");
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
