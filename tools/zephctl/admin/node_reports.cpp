// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node commands' reports, each as JSON and as text.
#include "tools/zephctl/admin/node_reports.h"

#include <ctime>
#include <ostream>

#include <nlohmann/json.hpp>

#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/lu/lu_listing.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/report/shell_quote.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

// Writes the outcome of each node command to a stream in two forms: Json builds an ordered object
// and passes it on as JSON, and Text lays out the same report's fields for a person. The methods
// are const and take what they print from a report filled in beforehand, so either form can be
// written without the other. PhaseName gives the status and reset reports the same state words,
// with "unknown" for a phase value it has no case for. Member order in the JSON is the order of
// insertion, so moving a line here changes the output.
const char *PhaseName(uint32_t phase) {
    switch (phase) {
    case NODE_PHASE_STOPPED:
        return "stopped";
    case NODE_PHASE_STARTING:
        return "starting";
    case NODE_PHASE_ACTIVE:
        return "active";
    default:
        return "unknown";
    }
}

namespace {

// Local time of the process's zone, 19 characters such as 2027-01-04 08:00:00, for the text form
// only; the JSON form gives the raw number. A time of zero or less, or one that cannot be
// converted, gives an empty string.
std::string Since(int64_t started) {
    if (started <= 0) return "";
    time_t t = (time_t)started;
    struct tm tm;
    char buf[64];
    if (!localtime_r(&t, &tm) || !strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm)) return "";
    return buf;
}

} // namespace

void InitReport::Json(std::ostream &out) const {
    // "changed" follows from "created" alone and is independent of "existing": an existing home in
    // which one file had to be made reports both as true.
    nlohmann::ordered_json j = {{"home", status.home},
                                {"config_dir", status.config_dir},
                                {"default_config", status.default_config},
                                {"dpath", status.home},
                                {"node_program_dir", programDir},
                                {"exports", nlohmann::ordered_json::array()},
                                {"existing", existing},
                                {"created", created},
                                {"changed", !created.empty()}};
    // The array holds one or two lines: the DPATH line comes first in every case, the PATH line
    // only when there is one to set.
    j["exports"].push_back(dpathLine);
    if (!pathLine.empty()) j["exports"].push_back(pathLine);
    out << JsonText(j) << "\n";
}

void InitReport::Text(std::ostream &out) const {
    // Comment lines, so that the whole output can go through eval.
    out << "# node home " << Printable(status.home)
        << (existing ? " (existing) is ready" : " is ready") << "; default configuration "
        << status.default_config << " in " << Printable(status.config_dir) << "\n";
    for (const std::string &path : created)
        out << "# created " << Printable(path) << "\n";
    if (created.empty()) out << "# nothing created: the node home was complete\n";
    // The whole output is meant for eval, so a line added to this method needs a leading # unless
    // the shell is to run it. The directory is quoted for the shell here, as it becomes part of a
    // command, where the lines above only show paths.
    out << "# use it with: eval \"$(zephctl node init " << ShellQuote(dir) << ")\"\n"
        << dpathLine << "\n";
    if (!pathLine.empty()) out << pathLine << "\n";
}

// Counted anew from the list at each call, so the flag, the number and the closing line cannot
// disagree. An empty list has no failures.
size_t CheckReport::Failed() const {
    size_t failed = 0;
    for (const NodeCheck &c : checks)
        failed += c.ok ? 0 : 1;
    return failed;
}

void CheckReport::Json(std::ostream &out) const {
    // Made an array from the start, so that no checks at all still prints as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NodeCheck &c : checks)
        list.push_back(
            {{"what", c.what}, {"ok", c.ok}, {"subject", c.subject}, {"reason", c.reason}});
    out << JsonText({{"ok", Failed() == 0}, {"failed", Failed()}, {"checks", list}}) << "\n";
}

void CheckReport::Text(std::ostream &out) const {
    for (const NodeCheck &c : checks) {
        // Both marks are six characters wide, which keeps the check names in one column.
        out << (c.ok ? "ok    " : "FAIL  ") << c.what << ": " << c.subject;
        if (!c.ok) out << ": " << c.reason;
        out << "\n";
    }
    if (Failed() == 0)
        out << "all " << checks.size() << " checks passed\n";
    else
        out << Failed() << " of " << checks.size() << " checks failed\n";
}

void StatusReport::Json(std::ostream &out) const {
    const NODE_STATUS &st = status;
    nlohmann::ordered_json j = {{"home", st.home},
                                {"config_dir", configDir},
                                {"state", PhaseName(st.phase)},
                                {"pid", st.pid},
                                {"started", st.started},
                                {"default_config", st.default_config},
                                {"prepared_config", st.prepared_config},
                                {"prepared_file", st.prepared_file},
                                {"active_config", st.active_config},
                                {"active_file", st.active_file}};
    // The two error members appear only when there is something to say; a reader tests for the
    // key, not for an empty text.
    if (!configDirWhy.empty()) j["config_dir_error"] = configDirWhy;
    j["fqcp_name"] = running.fqcpName;
    j["cp_alias"] = running.cpAlias;
    j["domain_name_suffix"] = running.suffix;
    if (!running.why.empty()) j["active_config_error"] = running.why;
    j["local_host"] = local.host;
    j["local_address"] = local.address;
    j["drift"] = DriftJson(drift);
    // The object is handed over together with the stream instead of being written here, so every
    // member of the status must be in it before this call.
    PrintLusJson(out, j, lus);
}

void StatusReport::Text(std::ostream &out) const {
    const NODE_STATUS &st = status;
    // An empty name gives "none" whatever the file is; a name without a file stands alone. Name A
    // with file /x gives "A  (/x)".
    auto config = [](const char *name, const char *file) {
        if (!name[0]) return std::string("none");
        return std::string(name) + (file[0] ? std::string("  (") + file + ")" : "");
    };
    out << "node home        " << Printable(st.home) << "\n"
        << "config directory "
        << (configDirWhy.empty() ? Printable(configDir) : "none: " + configDirWhy) << "\n"
        << "state            " << PhaseName(st.phase);
    // Zero means no value for both the process id and the start time, and then that part of the
    // state line is left out.
    if (st.pid) out << ", pid " << st.pid;
    if (st.started) out << ", since " << Since(st.started);
    out << "\n"
        << "default config   " << config(st.default_config, "") << "\n"
        << "prepared config  " << config(st.prepared_config, st.prepared_file) << "\n"
        << "active config    " << config(st.active_config, st.active_file) << "\n";
    // Three outcomes: the names when the running configuration was found, the reason when it was
    // not and one is given, and no line at all when there is neither.
    if (running.found)
        out << "control point    " << Printable(running.fqcpName) << ", alias "
            << Printable(running.cpAlias) << "\n"
            << "domain suffix    " << Printable(running.suffix) << "\n";
    else if (!running.why.empty())
        out << "control point    unknown: " << running.why << "\n";
    out << "local address    "
        << (local.address.empty()
                ? "none (" + Printable(local.host) + " has no IPv4 address that is not loopback)"
                : local.address + " (" + Printable(local.host) + ")")
        << "\n";
    out << "drift            " << DriftText(drift) << "\n";
    PrintLusText(out, lus);
}

void ResetReport::Json(std::ostream &out) const {
    // A real reset reports only the home and that it was done; the state and the LU counts belong
    // to the dry run, which says "reset": false so that a script testing that member is not
    // misled.
    if (!dryRun) {
        out << JsonText({{"home", home}, {"reset", true}}) << "\n";
        return;
    }
    out << JsonText({{"home", home},
                     {"dry_run", true},
                     {"reset", false},
                     {"state", PhaseName(status.phase)},
                     {"local_lus", locals},
                     {"partner_lus", partners},
                     {"prepared_config", status.prepared_config}})
        << "\n";
}

void ResetReport::Text(std::ostream &out) const {
    // The text in what has to read on from "would", as a verb phrase.
    if (dryRun)
        out << "node reset (dry run): would " << what << "; nothing was changed\n";
    else
        out << "node in " << Printable(home)
            << " reset: stopped, definitions and prepared configuration erased\n";
}

void HomeReport::Json(std::ostream &out) const {
    // A home that was not found is written as null, not as an empty string. Both arms are made
    // JSON values because the conditional needs one common type.
    nlohmann::ordered_json j = {
        {"home", found ? nlohmann::ordered_json(home) : nlohmann::ordered_json()},
        {"found_by", foundBy},
        {"looked_at", lookedAt},
        {"directories", directories}};
    // The exit status is repeated inside the error, so a reader of the JSON has it without the
    // process's own status.
    if (!why.empty()) j["error"] = {{"message", why}, {"exit_status", int(ExitNodeUnknown)}};
    out << JsonText(j) << "\n";
}

void HomeReport::Text(std::ostream &out) const {
    if (!found) return; // the reason went to standard error
    std::string places;
    // The separator goes in only once something precedes it: a and b give "a, b", and a single
    // place has no comma.
    for (const std::string &p : lookedAt)
        places += (places.empty() ? "" : ", ") + Printable(p);
    out << "node home  " << Printable(home) << "\n"
        << "found by   " << foundByText << "\n"
        << "looked at  " << places << "\n";
}

} // namespace zephctl
