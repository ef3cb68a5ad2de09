// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl names: the name planner's command. Shows, for a template, a mask
// and a subnet, how many hosts get a name of their own, which names would
// be shared (with examples), the host bits left unused or uncovered, and a
// verdict.
#include <netinet/in.h>

#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/planner/planner.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// Turns the parsed command line into a PlanInput, runs MakePlan once and prints the resulting Plan
// as JSON or text. AddNamesCommand only registers the options and leaves a closure in ctx.run;
// RunNames does the work when that closure is called. Names reach the output in two ways: through
// a per-host callback, for --list and for a /32, and through the plan's own examples of shared
// names. Both output forms draw on the same plan, notes, verdict and exit code, so a finding added
// to one usually belongs in the other too.
struct NamesOptions {
    std::string nameTemplate;
    std::string mask;
    std::string subnet;
    bool allAddresses = false;
    bool list = false;
    // 0 hides the examples only; the verdict still counts every shared name.
    unsigned examples = 3;
};

// --list prints every host; past this many the output is no longer a list
// that people or a JSON reader handle well.
constexpr uint64_t maxListedHosts = 65536;

// A name (or the name part of NETID.NAME) holds 8 characters, the first of
// which is never a wildcard.
constexpr unsigned maxWildcards = 7;

// MakePlan's callback hands over names blank-padded to 8 or 17 bytes, so a five-character LU name
// arrives with three trailing blanks.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The planner's callback and examples give addresses in host order, while FormatDotted takes
// network order, hence the swap.
std::string HostText(uint32_t hostOrder) {
    return FormatDotted(htonl(hostOrder));
}

// Wildcards needed so that every varying host bit of the mask is consumed.
unsigned WildcardsNeeded(const Plan &p) {
    // Varying bits that the mask makes network bits drop out here: no number of wildcards reaches
    // them, and Notes reports them separately.
    uint32_t wanted = p.maskHostBits & p.varyingBits;
    unsigned index = 0, needed = 0;
    for (unsigned bit = 0; bit < 32; bit++) {
        if (!(p.maskHostBits & (1u << bit))) continue;
        index++;
        if (wanted & (1u << bit)) needed = (index + 4) / 5;
    }
    return needed;
}

nlohmann::ordered_json Bits(uint32_t bits) {
    return {{"mask", DottedBits(bits)}, {"count", CountBits(bits)}};
}

std::string BitsText(uint32_t bits) {
    if (!bits) return "none";
    unsigned n = CountBits(bits);
    return DottedBits(bits) + " (" + std::to_string(n) + (n == 1 ? " bit)" : " bits)");
}

// Plain-language findings, also used in JSON as "notes".
std::vector<std::string> Notes(const Plan &p) {
    std::vector<std::string> notes;
    if (p.wildcards == 0)
        notes.push_back("the template has no wildcard: every host gets the same name");
    if (p.unusedBits) {
        unsigned need = WildcardsNeeded(p);
        std::string n = "host bits " + BitsText(p.unusedBits) +
                        " differ within the subnet but no wildcard takes them; ";
        if (need <= maxWildcards)
            n += "the template needs " + std::to_string(need) + " wildcard" +
                 (need == 1 ? "" : "s") + " to take them (it has " + std::to_string(p.wildcards) +
                 ")";
        else
            n += "more than a name can hold (" + std::to_string(need) +
                 " wildcards): narrow the mask's host part";
        notes.push_back(n);
    }
    if (p.uncoveredBits)
        notes.push_back("bits " + BitsText(p.uncoveredBits) +
                        " differ within the subnet but the mask makes them network bits, so no "
                        "wildcard can cover them: give the mask 0 bits there");
    // fixedWildcards includes the zero ones, so the second note is given only when there are none
    // of those. 'LU***' under /24 has 8 host bits, enough to feed two wildcards, so one is always
    // '0'. The hosts > 1 test keeps a single host quiet, where every wildcard is trivially fixed.
    if (p.zeroWildcards)
        notes.push_back(std::to_string(p.zeroWildcards) +
                        " wildcard(s) get no host bit and are always '0'");
    else if (p.fixedWildcards && p.hosts > 1)
        notes.push_back(std::to_string(p.fixedWildcards) +
                        " wildcard(s) take only bits the subnet fixes and are the same for every "
                        "host");
    return notes;
}

// Returns the command's exit code: an error code from ReportError, or ExitOk or ExitCollisions
// once a plan exists.
int RunNames(const NamesOptions &o, bool json) {
    PlanInput in;
    in.nameTemplate = o.nameTemplate;
    in.mask = DottedValue(o.mask);
    in.allAddresses = o.allAddresses;
    in.maxExamples = o.examples;
    if (!ParseCidr(o.subnet, in.subnet, in.prefix)) {
        return ReportError(
            json, ExitUsage,
            "--subnet '" + Printable(o.subnet) +
                "' is not of the form A.B.C.D/PREFIX; for example: -s 192.168.5.0/24");
    }
    // Checked before planning, because the listing is produced while MakePlan runs and text output
    // could not be taken back. A /15 would already list about 131,000 hosts.
    if (o.list && in.prefix < 16) {
        return ReportError(json, ExitUsage,
                           "--list names every host; it takes subnets of at most " +
                               std::to_string(maxListedHosts) +
                               " addresses (/16 or smaller), for example: -s 10.1.0.0/16");
    }

    WarnIfNonContiguous("--mask", o.mask);
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    // Left empty unless names are wanted one by one: MakePlan then skips its per-host naming loop,
    // which for a /8 would build over 16 million strings.
    std::function<void(uint32_t, const std::string &)> each;
    // One host (/32): its name is the answer.
    std::string hostName;
    // A /32 keeps its only address even without --all-addresses, so this runs exactly once.
    if (in.prefix == 32 && !o.list)
        each = [&](uint32_t, const std::string &name) { hostName = Trimmed(name); };
    if (o.list)
        each = [&](uint32_t a, const std::string &name) {
            if (in.prefix == 32) hostName = Trimmed(name);
            // JSON has to come out as one document, so the entries are collected for the end; text
            // lines are printed as the hosts are walked and so precede the summary.
            if (json)
                listed.push_back({{"address", HostText(a)}, {"name", Trimmed(name)}});
            else
                std::cout << HostText(a) << "  " << Printable(Trimmed(name)) << "\n";
        };

    Plan p;
    // MakePlan returns each of its error results before its first call to the callback, so none of
    // the messages below follows a partial listing.
    switch (MakePlan(in, p, each)) {
    case PlanResult::Ok:
        break;
    // p is usable here although planning failed: MakePlan sets fullyQualified before it checks the
    // length.
    case PlanResult::TemplateTooLong:
        return ReportError(json, ExitUsage,
                           "template '" + Printable(o.nameTemplate) + "' is longer than " +
                               (p.fullyQualified ? "17 bytes (NETID.NAME), for example NETA.CP***"
                                                 : "8 bytes (an LU name), for example LU***"));
    case PlanResult::BadTemplate:
        return ReportError(json, ExitParameterCheck,
                           "template '" + Printable(o.nameTemplate) + "' is not a valid " +
                               (p.fullyQualified ? "fully qualified name" : "LU name") +
                               " (1 to 8 of A-Z 0-9 $ # @ per part, no leading digit, '*' only "
                               "in the name and not first), for example " +
                               (p.fullyQualified ? "NETA.CP***" : "LU***"));
    case PlanResult::SubnetTooLarge:
        return ReportError(json, ExitUsage,
                           "--subnet '" + Printable(o.subnet) + "' is larger than the /" +
                               std::to_string(minPrefix) +
                               " the planner takes; for example: -s 10.0.0.0/8");
    case PlanResult::HostBitsSet: {
        uint32_t varying = in.prefix == 32 ? 0 : (0xFFFFFFFFu >> in.prefix);
        return ReportError(
            json, ExitUsage,
            "--subnet '" + Printable(o.subnet) + "' has bits set past its prefix; did you mean " +
                HostText(ntohl(in.subnet) & ~varying) + "/" + std::to_string(in.prefix) + "?");
    }
    }

    std::vector<std::string> notes = Notes(p);
    // Decided by the count of shared names, not by p.shared, which is empty under --examples 0
    // even when names collide.
    const int exitCode = p.unique() ? ExitOk : ExitCollisions;
    const char *verdict = p.unique() ? "unique" : "collisions";
    // Rebuilt from the parsed values, so a prefix typed as /08 is shown as /8.
    std::string subnet = FormatDotted(in.subnet) + "/" + std::to_string(in.prefix);

    if (json) {
        nlohmann::ordered_json j;
        j["template"] = o.nameTemplate;
        j["kind"] = p.fullyQualified ? "fq_name" : "lu_name";
        j["wildcards"] = p.wildcards;
        j["mask"] = FormatDotted(in.mask);
        j["subnet"] = subnet;
        j["all_addresses"] = o.allAddresses;
        j["hosts"] = p.hosts;
        j["distinct_names"] = p.distinctNames;
        j["shared_names"] = p.sharedNames;
        j["hosts_sharing"] = p.hostsSharing;
        // Covering, unused and uncovered bits never overlap and together make up the varying bits;
        // covering and constant bits together make up the consumed ones.
        j["bits"] = {{"mask_host", Bits(p.maskHostBits)}, {"varying", Bits(p.varyingBits)},
                     {"consumed", Bits(p.consumedBits)},  {"covering", Bits(p.coveringBits)},
                     {"unused", Bits(p.unusedBits)},      {"uncovered", Bits(p.uncoveredBits)},
                     {"constant", Bits(p.constantBits)}};
        j["zero_wildcards"] = p.zeroWildcards;
        j["fixed_wildcards"] = p.fixedWildcards;
        nlohmann::ordered_json shared = nlohmann::ordered_json::array();
        // Holds at most --examples names, so this array can be shorter than shared_names says;
        // each entry's hosts value is still the full count.
        for (const SharedName &s : p.shared) {
            nlohmann::ordered_json ex = nlohmann::ordered_json::array();
            for (uint32_t a : s.examples)
                ex.push_back(HostText(a));
            shared.push_back({{"name", s.name}, {"hosts", s.hosts}, {"examples", ex}});
        }
        j["collisions"] = shared;
        j["notes"] = notes;
        j["verdict"] = verdict;
        j["exit_code"] = exitCode;
        // These two keys are conditional: names appears only with --list, and name only for a /32,
        // where either callback has filled hostName.
        if (o.list) j["names"] = listed;
        if (in.prefix == 32) j["name"] = hostName;
        PrintJson(j);
        return exitCode;
    }

    // Separates the listing, already printed by the callback, from the summary.
    if (o.list) std::cout << "\n";
    std::cout << "template      " << Printable(o.nameTemplate) << "  ("
              << (p.fullyQualified ? "fully qualified name" : "LU name") << ", " << p.wildcards
              << " wildcard" << (p.wildcards == 1 ? "" : "s") << ")\n";
    std::cout << "mask          " << FormatDotted(in.mask) << "  (" << CountBits(p.maskHostBits)
              << " host bits)\n";
    // The prefix test mirrors the one in MakePlan and must change with it. A /24 shows 254 hosts
    // and the remark, while a /31 or /32 loses no address.
    std::cout << "subnet        " << subnet << "  (" << p.hosts << " host"
              << (p.hosts == 1 ? "" : "s")
              << (!o.allAddresses && in.prefix <= 30 ? ", network and broadcast left out" : "")
              << ")\n";
    if (in.prefix == 32) std::cout << "name          " << Printable(hostName) << "\n";
    std::cout << "names         " << p.distinctNames << " distinct, " << p.sharedNames
              << " shared by " << p.hostsSharing << " hosts\n";
    // "taken" shows the covering bits, not all consumed ones: bits that the subnet fixes tell no
    // hosts apart and appear only in the JSON.
    std::cout << "host bits     taken " << BitsText(p.coveringBits) << "; unused "
              << BitsText(p.unusedBits) << "; uncovered " << BitsText(p.uncoveredBits) << "\n";
    if (!p.shared.empty()) {
        std::cout << "shared names  for example:\n";
        for (const SharedName &s : p.shared) {
            std::cout << "  " << Printable(s.name) << "  " << s.hosts << " hosts:";
            for (uint32_t a : s.examples)
                std::cout << " " << HostText(a);
            // The dots mark that the name has more hosts than the addresses printed.
            if (s.hosts > s.examples.size()) std::cout << " ...";
            std::cout << "\n";
        }
    }
    for (const std::string &n : notes)
        std::cout << "note          " << n << "\n";
    std::cout << "verdict       "
              << (p.unique() ? "unique: every host gets a name of its own"
                             : "collisions: " + std::to_string(p.hostsSharing) + " of " +
                                   std::to_string(p.hosts) + " hosts share their name")
              << "\n";
    return exitCode;
}

} // namespace

// The options live in a shared_ptr because CLI11 writes into them during parsing, after this
// function has returned; the callback's copy keeps them alive until the run.
void AddNamesCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<NamesOptions>();
    CLI::App *cmd = app.add_subcommand(
        "names", "Plan the names that a wildcard template derives for every host of a subnet");
    DescribeFromManual(cmd);
    cmd->add_option("template", o->nameTemplate,
                    "An LU name (up to 8 bytes) or NETID.NAME (up to 17) with '*' wildcards")
        ->required();
    cmd->add_option("-m,--mask", o->mask,
                    "Address mask as the verb block would carry it, dotted or as a prefix "
                    "length (/24)")
        ->required()
        ->type_name("MASK")
        ->transform(MaskValue());
    // Taken as plain text here; RunNames parses it and reports a malformed value itself, in JSON
    // when asked.
    cmd->add_option("-s,--subnet", o->subnet,
                    "The hosts, as A.B.C.D/PREFIX (a /8 or smaller); A.B.C.D/32: the one host, "
                    "whose name is printed")
        ->required();
    cmd->add_flag("--all-addresses", o->allAddresses,
                  "Also name the subnet's network and broadcast addresses");
    cmd->add_option("--examples", o->examples, "Shared names to show (0-1000)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000));
    cmd->add_flag("--list", o->list, "Also list every host with its name (subnets up to /16)");
    AddJsonFlag(cmd, ctx);
    cmd->footer("Examples:\n"
                "  zephctl names 'LU***' -m 255.255.255.0 -s 192.168.5.0/24\n"
                "  zephctl names 'NETA.CP**' -m /16 -s 10.1.0.0/16 --json\n"
                "  zephctl names 'NETA.CP***' -m /24 -s 192.168.5.77/32   (that host's name)");
    // Parsing only stores the work in ctx.run. ctx.json is read when that runs, so --json counts
    // wherever it stands on the command line. ctx is held by reference and must outlive the call.
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunNames(*o, ctx.json); }; });
}

} // namespace zephctl
