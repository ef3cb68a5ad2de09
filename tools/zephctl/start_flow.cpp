// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH with its branch known beforehand and the restart done first.
#include "tools/zephctl/start_flow.h"

#include "api/ZEPHAPI.h"
#include "tools/zephctl/node_check.h"
#include "tools/zephctl/progress.h"
#include "tools/zephctl/start_phase.h"
#include "tools/zephctl/start_plan.h"
#include "tools/zephctl/stop_flow.h"

namespace zephctl {

namespace {

// After a failed start: the first failing node check, as the likely cause.
void AddLikelyCause(ReportExtras &extras) {
    for (const NodeCheck &c : RunNodeChecks()) {
        if (c.ok) continue;
        extras.json["likely_cause"] = {
            {"what", c.what}, {"subject", c.subject}, {"reason", c.reason}};
        std::string line = "likely cause: " + c.what;
        if (!c.subject.empty()) line += ": " + c.subject;
        if (!c.reason.empty()) line += ": " + c.reason;
        extras.lines.push_back(line + " (see zephctl node check)");
        return;
    }
}

} // namespace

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
    std::string defaultConfig, activeConfig;
    s.branch = "start";
    if (QueryNodeConfigNames(defaultConfig, activeConfig) && !activeConfig.empty())
        s.branch = "compare";
    bool restarted = false;
    if (restart && s.branch == "compare") {
        StartPlan plan = PlanStart(request, true);
        if (plan.ok && plan.branch == "restart") {
            StopOutcome stop = IssueStop(key);
            if (stop.activeAfter) {
                s.failure = "cannot stop the node running configuration " + activeConfig + ": " +
                            stop.message;
                return s;
            }
            s.branch = "restart";
            restarted = true;
        }
    }

    s.result = IssueVerb(call, [](const std::function<void()> &issue) {
        StartPhaseWatch watch;
        ProgressLine progress([&watch] { return watch.Phase(); });
        issue();
    });
    s.issued = true;
    s.changed = s.branch != "compare" && s.result.primaryRc == PRC_OK;
    s.extras.json["changed"] = s.changed;
    s.extras.json["branch"] = s.branch;
    s.extras.json["restarted"] = restarted;
    if (restarted)
        s.extras.lines.push_back("restarted: the node ran configuration " + activeConfig +
                                 ", which differed from the request");
    else if (s.branch == "compare")
        s.extras.lines.push_back("unchanged: the node runs configuration " + activeConfig +
                                 "; the request was compared with it");
    if (s.result.primaryRc != PRC_OK) AddLikelyCause(s.extras);
    return s;
}

} // namespace zephctl
