// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's metrics: its state, the configuration it runs, its LUs, the
// last apply, the drift check and the verbs' last results, each family
// with its HELP and TYPE, all gauges (each says how things stand now).
#include "tools/zephctl/admin/metrics.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>

#include "tools/zephctl/admin/apply_record.h"
#include "tools/zephctl/admin/drift.h"
#include "tools/zephctl/admin/node_records.h"
#include "tools/zephctl/admin/verb_record.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/cli/home_choice.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// Turns the node's live state and the records kept in its home into one text of Prometheus gauges,
// to print or to put into a file. NodeMetricsText reads everything anew on each call and builds
// the text through Families; WriteMetricsFile and RunMetrics both go through it, so the file and
// the printed form agree. Only a failure to read the node's status or LUs stops it. For the apply
// and drift records, what is not known shows as 0 or as a family without a sample.
const char metricsFile[] = "zeph.prom";

// A label value: printable (no control bytes), with the format's three
// escapes.
std::string Label(const std::string &value) {
    std::string out;
    // Escaping comes after Printable, so any backslash that Printable itself puts out is doubled
    // as well. The value a"b comes out as "a\"b", its outer quotes included.
    for (char c : Printable(value)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return "\"" + out + "\"";
}

// Collects the text in call order. The format wants a family's HELP and TYPE ahead of its samples
// and the samples kept together, so call Family first and finish one family before the next.
class Families {
  public:
    void Family(const char *name, const char *help) {
        out_ << "# HELP " << name << " " << help << "\n# TYPE " << name << " gauge\n";
    }
    void Sample(const char *name, const std::string &labels, long long value) {
        // labels is the ready list without braces, such as state="active"; when it is empty the
        // braces are left out too. Truth values passed as the value print as 1 or 0.
        out_ << name << (labels.empty() ? "" : "{" + labels + "}") << " " << value << "\n";
    }
    std::string Text() const { return out_.str(); }

  private:
    std::ostringstream out_;
};

// The index is the value of the node status's phase, so the order matters: phase 2 is "active".
// The loop over the phases has the length 3 written out and must change with this list.
const char *const phases[] = {"stopped", "starting", "active"};

} // namespace

bool NodeMetricsText(const NodeHome &home, std::string *text, std::string *why) {
    NODE_STATUS st;
    int rc = home.Status(&st);
    NodeLus lus;
    // The LUs are read only when the status was, so rc holds the first failure and the message
    // explains that one. *text is not touched on failure.
    if (rc == NODE_HOME_OK) rc = home.ReadLus(&lus);
    if (rc != NODE_HOME_OK) {
        *why = "cannot read the node in '" + Printable(home.Path()) + "': " + NodeResultMeaning(rc);
        return false;
    }
    Families m;
    m.Family("zeph_node_state", "The node's state: 1 for the one it is in.");
    // One sample per phase, so that a phase left behind goes to 0 instead of vanishing. For phase
    // 1 the values are 0, 1, 0; a phase outside the list would give three zeros.
    for (uint32_t p = 0; p < 3; p++)
        m.Sample("zeph_node_state", "state=" + Label(phases[p]), st.phase == p);
    m.Family("zeph_node_started_time_seconds",
             "When the node's process started, seconds since the epoch; 0 when it runs none.");
    m.Sample("zeph_node_started_time_seconds", "", st.started);
    m.Family("zeph_node_active_config_info",
             "The configuration the node runs (empty when none), and its default.");
    // The names are in the labels, since a sample's value can only be a number; the 1 carries no
    // meaning of its own.
    m.Sample("zeph_node_active_config_info",
             "config=" + Label(st.active_config) + ",default_config=" + Label(st.default_config),
             1);
    m.Family("zeph_node_lus", "The LUs defined at the node, by kind.");
    m.Sample("zeph_node_lus", "kind=\"local\"", (long long)lus.locals.size());
    m.Sample("zeph_node_lus", "kind=\"partner\"", (long long)lus.partners.size());

    const LastApply a = ReadLastApply(home.Path());
    m.Family("zeph_apply_last_time_seconds",
             "When the last zephctl apply ended, seconds since the epoch; 0 never.");
    m.Sample("zeph_apply_last_time_seconds", "", a.known ? a.time : 0);
    m.Family("zeph_apply_last_success",
             "1 when the last apply left the node as its state file says, 0 when a part failed.");
    // No sample when no apply is on record: a 0 here would read as an apply that failed. The time
    // above can be 0, because its help text gives 0 the meaning of never.
    if (a.known) m.Sample("zeph_apply_last_success", "", a.ok);
    m.Family("zeph_apply_last_changes", "The parts the last apply changed.");
    if (a.known) m.Sample("zeph_apply_last_changes", "", (long long)a.changes);

    const DriftRecord d = ReadDrift(home.Path());
    m.Family("zeph_drift_state",
             "Whether the node is as its state file says, by the last drift check: 1 for the "
             "state found.");
    // Exactly one of the three is 1. For a drifted node: in_sync 0, drifted 1, unknown 0.
    for (DriftState s : {DriftState::InSync, DriftState::Drifted, DriftState::Unknown})
        m.Sample("zeph_drift_state", "state=" + Label(DriftStateName(s)), d.state == s);
    m.Family("zeph_drift_changes", "The parts that differ from the state file.");
    m.Sample("zeph_drift_changes", "", (long long)d.changes);
    m.Family("zeph_drift_checked_time_seconds",
             "When the drift was last checked, seconds since the epoch; 0 never.");
    // The record marks "never" with -1, the metrics with 0, as the help text promises.
    m.Sample("zeph_drift_checked_time_seconds", "", d.checked < 0 ? 0 : d.checked);
    m.Family("zeph_drift_since_time_seconds",
             "Since when the node has drifted, seconds since the epoch; 0 when it has not.");
    // Can be above 0 while the state is unknown: a check that could not tell keeps the start of
    // the earlier drift.
    m.Sample("zeph_drift_since_time_seconds", "", d.since < 0 ? 0 : d.since);

    const auto verbs = ReadVerbResults(home.Path());
    m.Family("zeph_verb_last_success",
             "1 when the verb's last call succeeded (primary return code 0).");
    // The verbs are gone through once per family, not once in all, because a family's samples must
    // stay together. With no verb on record these families have their headers only.
    for (const auto &[verb, o] : verbs)
        m.Sample("zeph_verb_last_success", "verb=" + Label(verb), o.primaryRc == 0);
    m.Family("zeph_verb_last_primary_rc", "The primary return code of the verb's last call.");
    for (const auto &[verb, o] : verbs)
        m.Sample("zeph_verb_last_primary_rc", "verb=" + Label(verb), o.primaryRc);
    m.Family("zeph_verb_last_secondary_rc", "The secondary return code of the verb's last call.");
    for (const auto &[verb, o] : verbs)
        m.Sample("zeph_verb_last_secondary_rc", "verb=" + Label(verb), o.secondaryRc);
    m.Family("zeph_verb_last_time_seconds",
             "When the verb's last call returned, seconds since the epoch.");
    for (const auto &[verb, o] : verbs)
        m.Sample("zeph_verb_last_time_seconds", "verb=" + Label(verb), o.time);
    m.Family("zeph_verb_last_result_info", "The verb's last return codes by name.");
    for (const auto &[verb, o] : verbs)
        m.Sample("zeph_verb_last_result_info",
                 "verb=" + Label(verb) + ",primary_rc=" + Label(o.primaryName) +
                     ",secondary_rc=" + Label(o.secondaryName),
                 1);
    *text = m.Text();
    return true;
}

bool WriteMetricsFile(const NodeHome &home, const std::string &dir, std::string *why) {
    std::string text;
    // The text is complete before the file is touched, so a node that cannot be read leaves the
    // earlier file as it was.
    if (!NodeMetricsText(home, &text, why)) return false;
    return ReplaceFile(dir + "/" + metricsFile, text, why);
}

namespace {

int RunMetrics(const std::string &dir, const Context &ctx) {
    NodeHome node;
    std::string why;
    // A node that cannot be found or read ends with ExitNodeUnknown, a file that cannot be written
    // with ExitFailure, so a script can tell the two apart.
    if (!ResolveNodeHome(ctx, &node, &why)) return ReportError(ctx.json, ExitNodeUnknown, why);
    std::string text;
    if (!NodeMetricsText(node, &text, &why)) return ReportError(ctx.json, ExitNodeUnknown, why);
    const std::string file = dir.empty() ? "" : dir + "/" + metricsFile;
    // Does not go through WriteMetricsFile, because the text is needed again for the JSON and the
    // two kinds of failure have different exit codes.
    if (!file.empty() && !ReplaceFile(file, text, &why))
        return ReportError(ctx.json, ExitFailure, "node metrics: " + why);
    // JSON carries the metrics even when they went into a file, and "file" is null when none was
    // written. Without JSON, a written file leaves nothing on standard output.
    if (ctx.json)
        PrintJson({{"home", node.Path()},
                   {"file", file.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(file)},
                   {"metrics", text}});
    else if (file.empty())
        std::cout << text;
    return ExitOk;
}

} // namespace

void AddNodeMetricsCommand(CLI::App *node, Context &ctx) {
    // Owned by the lambdas below as well, since the directory is parsed and used after this
    // function returns.
    auto dir = std::make_shared<std::string>();
    CLI::App *cmd = node->add_subcommand(
        "metrics", "Print the node's state as metrics in the Prometheus text format");
    DescribeFromManual(cmd);
    cmd->add_option("--textfile-dir", *dir, "Write DIR/zeph.prom instead of printing")
        ->type_name("DIR");
    AddJsonFlag(cmd, ctx);
    cmd->callback([&ctx, dir] { ctx.run = [&ctx, dir] { return RunMetrics(*dir, ctx); }; });
}

} // namespace zephctl
