// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl fleet agreement REPORT...: whether the names of a fleet agree,
// from its hosts' node status reports (one file a host, a directory of
// them, or one fleet document), without Ansible or any access to the hosts.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/fleet/agreement.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

namespace fs = std::filesystem;

// A fleet of 250 hosts of 250 LUs each is a few megabytes.
constexpr std::streamsize inputLimit = 256 << 20;

std::string Text(const nlohmann::json &j, const char *key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// Reads the whole input before parsing, with "-" standing for standard input. On failure it
// returns false with the cause in *why, which RunAgreement shows to the user.
bool ReadJson(const std::string &path, nlohmann::json *j, std::string *why) {
    std::ifstream file;
    std::istream *in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            *why = "'" + Printable(path) + "' cannot be read";
            return false;
        }
        in = &file;
    }
    // Read as it comes, up to the limit: the room grows with the text.
    std::string text;
    char chunk[1 << 16];
    // A read that meets the end of the input fails but still leaves its bytes in the chunk, so
    // gcount decides whether there is more to take. An input of 70000 bytes comes as 65536 and
    // then 4464; the next read gives 0 and ends the loop.
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
        text.append(chunk, size_t(in->gcount()));
        // Checked after each append, so the text can pass the limit by at most one chunk before
        // the input is refused.
        if (std::streamsize(text.size()) > inputLimit) {
            *why = "'" + Printable(path) + "' is larger than 256 MiB";
            return false;
        }
    }
    *j = nlohmann::json::parse(text, nullptr, false);
    // The parser is called with exceptions off, so bad text comes back as a discarded value and
    // has to be tested for here.
    if (j->is_discarded()) {
        *why = "'" + Printable(path) + "' is not JSON";
        return false;
    }
    return true;
}

// One entry of a fleet document: {"host", "address", "report"}, or a bare
// report (named after its own host).
HostReport EntryHost(const nlohmann::json &e, const std::string &fallback) {
    // An entry whose report is null still becomes a host, marked as not reported. That is how a
    // fleet document accounts for a host that gave no answer.
    if (e.is_object() && e.contains("report")) {
        std::string host = Text(e, "host");
        return HostFromStatus(host.empty() ? fallback : host, Text(e, "address"), e["report"]);
    }
    // A bare report carries no fleet address, so partners can reach this host only by its names
    // and the address it reports itself.
    std::string host = e.is_object() ? Text(e, "local_host") : "";
    return HostFromStatus(host.empty() ? fallback : host, "", e);
}

// Adds the hosts of one input: a report, a fleet document ({"hosts": [...]}
// or a list), or a directory of reports (*.json, each named after its file).
bool ReadInput(const std::string &path, std::vector<HostReport> *hosts, std::string *why) {
    std::error_code ec;
    // With an error code passed, is_directory returns false for a path it cannot examine. Such a
    // path falls through to ReadJson, which gives the message.
    if (path != "-" && fs::is_directory(path, ec)) {
        std::vector<fs::path> files;
        for (const fs::directory_entry &e : fs::directory_iterator(path, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        if (ec) {
            *why = "'" + Printable(path) + "' cannot be read: " + ec.message();
            return false;
        }
        // Directory iteration has no defined order; sorting makes the findings come out the same
        // on each run.
        std::sort(files.begin(), files.end());
        for (const fs::path &f : files) {
            nlohmann::json j;
            // One unreadable file fails the whole input, since leaving it out would let the check
            // pass without that host.
            if (!ReadJson(f.string(), &j, why)) return false;
            // The file name becomes the fleet's name for the host: ws017.json is ws017. Each file
            // is taken as one bare report; a fleet document placed in the directory is not
            // unpacked.
            HostReport h = HostFromStatus(f.stem().string(), "", j);
            hosts->push_back(std::move(h));
        }
        return true;
    }
    nlohmann::json j;
    if (!ReadJson(path, &j, why)) return false;
    // list points into j, so j must stay in place until the loop below is done. An object whose
    // "hosts" is not an array is treated as a single entry.
    const nlohmann::json *list = j.is_array() ? &j : nullptr;
    if (j.is_object() && j.contains("hosts") && j["hosts"].is_array()) list = &j["hosts"];
    if (!list) {
        const std::string stem = path == "-" ? "(standard input)" : fs::path(path).stem().string();
        hosts->push_back(EntryHost(j, stem));
        return true;
    }
    // The count advances for each entry, named or not, so "host 3" is the third entry of the
    // document even when the first two have names.
    size_t n = 0;
    for (const nlohmann::json &e : *list)
        hosts->push_back(EntryHost(e, "host " + std::to_string(++n)));
    return true;
}

nlohmann::ordered_json AgreementJson(const Agreement &g) {
    nlohmann::ordered_json j = {{"agreed", g.Agreed()},
                                {"failed", !g.Agreed()},
                                {"hosts", g.hosts},
                                {"reported", g.reported},
                                {"partners_checked", g.partnersChecked}};
    // Each list is created as an array before it is filled, so a reader finds [] and not a missing
    // key when there is nothing to list.
    j["disagreements"] = nlohmann::ordered_json::array();
    for (const Disagreement &d : g.disagreements)
        j["disagreements"].push_back({{"host", d.host},
                                      {"partner_host", d.partnerHost},
                                      {"partner_lu", d.partnerLu},
                                      {"expected", d.expected},
                                      {"found", d.found},
                                      {"reason", d.reason}});
    j["unknown_partners"] = nlohmann::ordered_json::array();
    for (const UnknownPartner &p : g.unknownPartners)
        j["unknown_partners"].push_back({{"host", p.host},
                                         {"partner_lu", p.partnerLu},
                                         {"address", p.address},
                                         {"reason", p.reason}});
    j["collisions"] = nlohmann::ordered_json::array();
    for (const Collision &c : g.collisions)
        j["collisions"].push_back({{"what", c.what}, {"value", c.value}, {"hosts", c.hosts}});
    // The two lists share one element type, so one loop writes both, with the key paired to each.
    for (const auto &[key, list] :
         {std::pair{"unaddressed", &g.unaddressed}, std::pair{"unreported", &g.unreported}}) {
        j[key] = nlohmann::ordered_json::array();
        for (const HostProblem &p : *list)
            j[key].push_back({{"host", p.host}, {"reason", p.reason}});
    }
    return j;
}

// The table: one row a finding, its columns aligned.
void PrintAgreementText(const Agreement &g) {
    // The first row is the heading. The later code relies on this: a size of 1 means no findings,
    // and the number of problems is the size less one.
    std::vector<std::vector<std::string>> rows = {
        {"PROBLEM", "HOST", "PARTNER HOST", "NAME", "EXPECTED", "FOUND"}};
    for (const Disagreement &d : g.disagreements)
        rows.push_back({"disagrees", d.host, d.partnerHost, d.partnerLu, d.expected, d.found});
    for (const UnknownPartner &p : g.unknownPartners)
        rows.push_back({"no such host", p.host, p.address.empty() ? "-" : p.address, p.partnerLu,
                        "a host of the fleet", "none"});
    for (const Collision &c : g.collisions) {
        std::string all;
        for (const std::string &h : c.hosts)
            all += (all.empty() ? "" : ",") + h;
        rows.push_back(
            {"collides", all, "-", c.value, "one " + c.what + " a host", c.what + " shared"});
    }
    for (const HostProblem &p : g.unaddressed)
        rows.push_back({"no address", p.host, "-", "-", "an address of its own", "none"});
    for (const HostProblem &p : g.unreported)
        rows.push_back({"no report", p.host, "-", "-", "a node status report", "none"});
    if (rows.size() > 1) {
        std::vector<size_t> width(rows[0].size(), 0);
        for (auto &r : rows)
            for (size_t c = 0; c < r.size(); c++) {
                // Made printable in place before it is measured, because the conversion can change
                // the length and the padding must fit what is shown.
                r[c] = Printable(r[c]);
                width[c] = std::max(width[c], r[c].size());
            }
        for (const auto &r : rows) {
            std::string line;
            // Each column but the last is padded to its widest cell plus two spaces, so lines
            // carry no trailing blanks. In a column 12 wide, a cell of 5 gets 9 spaces.
            for (size_t c = 0; c < r.size(); c++)
                line +=
                    r[c] + (c + 1 < r.size() ? std::string(width[c] - r[c].size() + 2, ' ') : "");
            std::cout << line << "\n";
        }
        // The reasons are sentences too long for a column, so they follow the table. A collision
        // has no such line, as its row already tells it all.
        for (const Disagreement &d : g.disagreements)
            std::cout << "  " << Printable(d.host) << " -> " << Printable(d.partnerHost) << ": "
                      << Printable(d.reason) << "\n";
        for (const UnknownPartner &p : g.unknownPartners)
            std::cout << "  " << Printable(p.host) << ": " << Printable(p.partnerLu) << ": "
                      << Printable(p.reason) << "\n";
        for (const auto *list : {&g.unaddressed, &g.unreported})
            for (const HostProblem &p : *list)
                std::cout << "  " << Printable(p.host) << ": " << Printable(p.reason) << "\n";
    }
    // Each finding gives one row, so this is 0 exactly when Agreed() holds. Three hosts on one
    // address count as one problem.
    const size_t problems = rows.size() - 1;
    std::cout << (g.Agreed() ? "agreed: " : "NOT agreed: ") << g.reported << " of " << g.hosts
              << " hosts reported, " << g.partnersChecked << " partner LUs checked"
              << (problems
                      ? ", " + std::to_string(problems) + (problems == 1 ? " problem" : " problems")
                      : ", each the local LU of the host it names")
              << "\n";
}

// The hosts of all inputs are gathered before the check, since a partner or a collision may lie in
// another file. An input that cannot be read is a usage error; a fleet that does not agree gives
// ExitFailure, in JSON and text alike.
int RunAgreement(const std::vector<std::string> &inputs, bool json) {
    std::vector<HostReport> hosts;
    std::string why;
    for (const std::string &input : inputs)
        if (!ReadInput(input, &hosts, &why))
            return ReportError(json, ExitUsage, "fleet agreement: " + why);
    // Needed because an Agreement over no hosts has no findings and would count as agreed, as with
    // an empty directory or an empty list.
    if (hosts.empty())
        return ReportError(json, ExitUsage, "fleet agreement: the reports hold no host");
    const Agreement g = CheckAgreement(hosts);
    if (json)
        PrintJson(AgreementJson(g));
    else
        PrintAgreementText(g);
    return g.Agreed() ? ExitOk : ExitFailure;
}

} // namespace

void AddFleetCommand(CLI::App &app, Context &ctx) {
    CLI::App *fleet = app.add_subcommand("fleet", "Look at a fleet of nodes from their reports");
    fleet->require_subcommand(1, 1);
    // Shared, because the option writes into the vector during parsing and the command reads it
    // later, both after this function has returned. The lambdas hold the copies of the pointer
    // that keep it alive.
    auto inputs = std::make_shared<std::vector<std::string>>();
    CLI::App *cmd = fleet->add_subcommand(
        "agreement", "Check that the names filled on every host of a fleet agree");
    DescribeFromManual(cmd);
    cmd->add_option("report", *inputs, "A host's report, a directory of them, or a fleet document")
        ->required()
        ->type_name("REPORT");
    AddJsonFlag(cmd, ctx);
    // Parsing only stores the work in ctx.run; nothing is read until that is called. ctx is
    // captured by reference and must outlive the parser.
    cmd->callback(
        [&ctx, inputs] { ctx.run = [&ctx, inputs] { return RunAgreement(*inputs, ctx.json); }; });
}

} // namespace zephctl
