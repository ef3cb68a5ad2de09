// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The drift check and its record.
#include "tools/zephctl/admin/drift.h"

#include <sys/stat.h>

#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/zephctl/admin/metrics.h"
#include "tools/zephctl/admin/node_records.h"
#include "tools/zephctl/apply/apply_run.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// A drift check is a dry run of apply whose outcome is kept as one JSON record in the node home.
// RunDrift gives RunApply a hook that turns the outcome into a state; RecordDrift merges that with
// the record already there, and the record read back goes into apply's report. ReadDrift and
// DriftJson are the two directions of one format, so their keys and state names must change
// together.
const char recordName[] = "drift";

// The inverse of DriftStateName; a name it does not know reads as Unknown, so a damaged record
// never passes for in sync.
DriftState StateOfName(const std::string &name) {
    if (name == "in_sync") return DriftState::InSync;
    if (name == "drifted") return DriftState::Drifted;
    return DriftState::Unknown;
}

// A negative time is the record's "none" and becomes null; 0 is a real time, the epoch.
nlohmann::ordered_json TimeOrNull(int64_t t) {
    return t < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(UtcTime(t));
}

struct DriftOptions {
    ApplyOptions apply;
    std::string textfileDir;
};

bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A record that cannot be written costs a warning only: the command's exit code stays the one
// apply gave.
void Record(const std::string &home, const std::string &file, DriftState state, uint64_t changes) {
    std::string why;
    if (!RecordDrift(home, file, state, changes, NowSeconds(), &why))
        std::cerr << "zephctl: node drift: the outcome is not on record: " << Printable(why)
                  << "\n";
}

int RunDrift(const DriftOptions &o, bool json) {
    const NodeHome home = NodeHome::Find();
    // The outcome goes on record before the report, which ends with it.
    bool recorded = false;
    // A copy, because the options are const here and the hook belongs to this run. The hook holds
    // this function's locals by reference, so it must not be called after RunDrift returns.
    ApplyOptions apply = o.apply;
    apply.beforeReport = [&](const ApplyOutcome &out) {
        // Failure is tested first: a run with a failed part and 3 changes is Unknown, not Drifted,
        // since its count cannot be relied on.
        Record(home.Path(), o.apply.file,
               out.failed        ? DriftState::Unknown
               : out.changes > 0 ? DriftState::Drifted
                                 : DriftState::InSync,
               out.changes);
        recorded = true;
        // Read back rather than built from the outcome, so that the report shows what the home
        // holds, with the start time carried over from earlier checks.
        return nlohmann::ordered_json{{"drift", DriftJson(ReadDrift(home.Path()))}};
    };
    const int rc = RunApply(apply, json, nullptr);
    if (!home.Found()) return rc; // the report said why
    // The file could not be read: whether the node drifted is not known.
    if (!recorded) Record(home.Path(), o.apply.file, DriftState::Unknown, 0);
    const DriftRecord d = ReadDrift(home.Path());
    std::string why;
    // Text after a JSON report would spoil it for a parser; there the hook puts the record inside
    // the report.
    if (!json) std::cout << "drift: " << DriftText(d) << "\n";
    // Comes after the record is written, because the metrics read the drift from it. A directory
    // that does not exist is passed over silently, and a failed write leaves the exit code alone.
    if (!o.textfileDir.empty() && IsDirectory(o.textfileDir) &&
        !WriteMetricsFile(home, o.textfileDir, &why))
        std::cerr << "zephctl: node drift: the metrics are not written: " << Printable(why) << "\n";
    return rc;
}

} // namespace

const char *DriftStateName(DriftState state) {
    switch (state) {
    case DriftState::InSync:
        return "in_sync";
    case DriftState::Drifted:
        return "drifted";
    case DriftState::Unknown:
        break;
    }
    return "unknown";
}

DriftRecord ReadDrift(const std::string &home) {
    DriftRecord d;
    const nlohmann::ordered_json j = ReadNodeRecord(home, recordName);
    // No usable record gives the defaults: Unknown, with times of -1, which DriftText shows as
    // never checked.
    if (!j.is_object()) return d;
    d.state = StateOfName(RecordText(j, "state"));
    d.stateFile = RecordText(j, "state_file");
    d.since = ParseUtcTime(RecordText(j, "since"));
    d.checked = ParseUtcTime(RecordText(j, "checked"));
    d.changes = RecordCount(j, "changes");
    return d;
}

bool RecordDrift(const std::string &home, const std::string &stateFile, DriftState state,
                 uint64_t changes, int64_t now, std::string *why) {
    const DriftRecord old = ReadDrift(home);
    DriftRecord d;
    d.state = state;
    // The name is kept in its recorded form, so the comparison with the old record must use this
    // field and not the argument.
    d.stateFile = RecordedFileName(stateFile);
    d.checked = now;
    d.changes = state == DriftState::Drifted ? changes : 0;
    // A drift goes on through checks that could not tell (the node home
    // busy, the file being edited); it ends when the node is in sync.
    const bool sameFile = old.stateFile == d.stateFile;
    // Drifted at 100, Unknown at 200 and Drifted at 300 keep since at 100; InSync at 400 drops it
    // to -1, and a drift at 500 starts from 500. An Unknown with no earlier drift leaves -1, as
    // only Drifted may start the clock.
    if (state != DriftState::InSync && sameFile && old.since >= 0) d.since = old.since;
    if (state == DriftState::Drifted && d.since < 0) d.since = now;
    return WriteNodeRecord(home, recordName, DriftJson(d), why);
}

void ForgetDrift(const std::string &home) {
    RemoveNodeRecord(home, recordName);
}

nlohmann::ordered_json DriftJson(const DriftRecord &d) {
    return {{"state", DriftStateName(d.state)},
            {"state_file",
             d.stateFile.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(d.stateFile)},
            {"since", TimeOrNull(d.since)},
            {"checked", TimeOrNull(d.checked)},
            {"changes", d.changes}};
}

std::string DriftText(const DriftRecord &d) {
    // Must come before the switch: a record never written has state Unknown too, but no file or
    // check time to print.
    if (d.checked < 0) return "unknown (never checked: zephctl node drift FILE)";
    const std::string file = Printable(d.stateFile);
    const std::string checked = " (checked " + UtcTime(d.checked) + ")";
    switch (d.state) {
    case DriftState::InSync:
        return "in sync with " + file + checked;
    case DriftState::Drifted:
        return "drifted from " + file + " since " + UtcTime(d.since) + ": " +
               std::to_string(d.changes) + (d.changes == 1 ? " part differs" : " parts differ") +
               checked;
    case DriftState::Unknown:
        break;
    }
    // An Unknown state may still carry the start of a drift seen earlier, which is shown so that
    // it is not forgotten.
    return "unknown: the last check of " + file + " could not tell" +
           (d.since >= 0 ? "; drifted since " + UtcTime(d.since) : "") + checked;
}

void AddNodeDriftCommand(CLI::App *node, Context &ctx) {
    // Shared, because the parser fills the options and the command reads them after this function
    // has returned.
    auto o = std::make_shared<DriftOptions>();
    // Fixed here and not offered as options; the dry run is what makes this a check and not an
    // apply.
    o->apply.dryRun = true;
    o->apply.detailedExit = true;
    o->apply.changesOnly = true;
    CLI::App *cmd =
        node->add_subcommand("drift", "Check whether the node is as a state file says, and "
                                      "record it");
    DescribeFromManual(cmd);
    cmd->add_option("file", o->apply.file, "The state file, YAML or JSON; '-' for standard input")
        ->required()
        ->type_name("FILE");
    cmd->add_option("--textfile-dir", o->textfileDir,
                    "Also write the metrics into DIR/zeph.prom, when DIR exists")
        ->type_name("DIR");
    AddKeyOption(cmd, o->apply.key);
    AddJsonFlag(cmd, ctx);
    // Parsing only stores the work in ctx.run. The lambdas share ownership of the options but hold
    // ctx by reference, so ctx must outlive them.
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunDrift(*o, ctx.json); }; });
}

} // namespace zephctl
