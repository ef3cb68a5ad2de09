// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The look at a start plan.
#include "tools/zephctl/start/start_look.h"

#include <sstream>

#include "tools/zephctl/vocabulary/field_table.h"
#include "tools/zephctl/start/start_flow.h"

namespace zephctl {

namespace {

// DiffFields takes both blocks as raw bytes; the pointer is good only while b lives.
const unsigned char *Bytes(const START_ZEPH &b) {
    return reinterpret_cast<const unsigned char *>(&b);
}

} // namespace

StartLook LookAtStart(const StartPlan &p, const char *restartHint) {
    StartLook look;
    const std::vector<FieldInfo> fields = StartZephFields();
    std::vector<FieldChange> changes;
    // A restart plan carries LOOK_BRANCH_START although the running values were compared first, so
    // the branch alone does not tell. p.running is filled only when that comparison took place.
    const bool compared = p.branch == LOOK_BRANCH_COMPARE || p.restart;
    if (compared) changes = DiffFields(fields, Bytes(p.completed), Bytes(p.running));
    const bool rewrite = p.branch == LOOK_BRANCH_START;
    look.changed = rewrite;
    // A start that would find other values running would fail, as it does.
    if (compared && !rewrite && !changes.empty()) {
        // With two differing fields and no restart, branch COMPARE gives changed false and fails
        // true; the same fields in a restart plan give changed true and fails false.
        look.fails = true;
        look.message = DiffersMessage(p.activeConfig, changes, restartHint);
    }
    // This assignment replaces the whole object, so the message has to be added after it.
    look.json = StartPlanJson(p);
    if (look.fails) look.json["message"] = "START_ZEPH would not start the node: " + look.message;

    std::vector<std::string> &out = look.lines;
    // BranchJson returns null for a branch without a name, and get would throw on that; a plan
    // with ok set has the start or the compare branch.
    std::string head =
        "START_ZEPH (dry run): branch " + BranchJson(p.branch, p.restart).get<std::string>() + ": ";
    if (!compared)
        out.push_back(head +
                      "the node runs no configuration; the verb would write ZEPH.RSP from the "
                      "default configuration " +
                      p.defaultConfig + ", run the setup tool and start the node");
    else if (!rewrite)
        out.push_back(head + "the node runs configuration " + p.activeConfig +
                      "; the verb would change nothing and report the running values");
    else
        out.push_back(head + "the node runs configuration " + p.activeConfig +
                      ", which differs from the request; --restart would stop the node and "
                      "start it with the request");
    if (compared) {
        // Tested before the field list, so that missing settings are named even when no field
        // differs.
        if (p.secondaryRc == SRC_NOT_CONFIGURED)
            out.push_back("the running configuration has no ZEPH settings (SRC_NOT_CONFIGURED)");
        else if (changes.empty())
            out.push_back("the running configuration equals the request");
        else
            out.push_back("running values that differ from the request (requested -> node):");
        // before is the requested value and after the node's, because DiffFields was given the
        // completed request first.
        for (const FieldChange &c : changes)
            out.push_back("  " + c.field->name + "  " + c.before + " -> " + c.after);
    }
    // Holds for a plain start and for a restart; PlanRewrite fills the diff and its base path for
    // both.
    if (rewrite) {
        out.push_back("ZEPH.RSP as the verb would write it, against " + p.diffBasePath + ":");
        if (p.diff.empty()) out.push_back("  (no difference)");
        // getline drops the line ends, as lines requires, and an empty diff adds nothing here.
        std::istringstream diff(p.diff);
        for (std::string line; std::getline(diff, line);)
            out.push_back(line);
    }
    return look;
}

} // namespace zephctl
