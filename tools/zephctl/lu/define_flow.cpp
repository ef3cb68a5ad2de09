// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// LU definitions with "changed" and --dry-run.
#include "tools/zephctl/lu/define_flow.h"

#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/lu/dropped_aliases.h"
#include "tools/zephctl/lu/lu_dry_run.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// The node's answer to the definition (*answer a NODE_HOME_* code),
// nothing changed; the trial's own failure as the result.
int TryDefinition(const NodeHome &home, const LuDefinition &def, int *answer) {
    // Zero-initialised, because only the member that matches action is filled below; the other
    // definition stays empty.
    NodeLuStep step{};
    step.action = def.partner ? NODE_STEP_DEFINE_PARTNER : NODE_STEP_DEFINE_LOCAL;
    if (def.partner)
        step.partner = def.partnerLu;
    else
        step.local = def.localLu;
    std::vector<NODE_STEP_RESULT> answers;
    const int rc = home.TrySteps({step}, &answers);
    // answer is written only when the trial itself ran, so callers must look at the returned code
    // first. A trial that ran but gave no answers counts as acceptance.
    if (rc == NODE_HOME_OK) *answer = answers.empty() ? NODE_HOME_OK : answers[0].result;
    return rc;
}

// Completes the block through the library, then works out what the real run would do by comparing
// the result with the node's definition and, if they differ, by a trial. call.block is completed
// in place, so the report shows the completed block beside the one asked for.
int DryRun(const NodeHome &home, VerbCall &call, bool partner, bool json) {
    VerbResult r;
    // Copied before CompleteDefinition, which overwrites the block; taken later, "before" would
    // already hold the completed name and alias.
    r.before = call.block;
    LuDefinition def = CompleteDefinition(partner, call.block, &r.trace);
    // The codes are read from the block, where the completion has just left them, so this has to
    // follow it.
    ReadVerbCodes(call.block, &r);
    if (r.primaryRc == PRC_OK)
        r.codes.meaning = "the library completed the request (dry run: the node was not called)";

    ReportExtras extras;
    // What the node would refuse, said as the real run's failure would be.
    auto refused = [&](const std::string &why) {
        // A refusal by the node ends with ExitFailure although primaryRc is PRC_OK, since the
        // library's own codes know nothing of the node's answer.
        extras.lines.push_back("the node would refuse " + def.Describe() + ": " + why +
                               "; nothing was defined");
        extras.json["node_refuses"] = why;
        extras.json["dry_run"] = true;
        extras.json["changed"] = false;
        r.codes.meaning =
            "the library completed the request; the node would refuse it (" + why + ")";
        return PrintVerbReport(call, r, json, extras, ExitFailure);
    };
    // The verb writes the node's store even when it changes no definition:
    // a home this user may not write fails it. Asked as the hold's check,
    // which takes nothing; another holder is no failure of the verb's.
    if (r.primaryRc == PRC_OK && home.Found()) {
        const int holdRc = home.CanHold();
        if (holdRc != NODE_HOME_OK && holdRc != NODE_HOME_BUSY)
            return refused("the node home cannot be written: " +
                           std::string(NodeResultMeaning(holdRc)));
    }
    // Not known (null) when the node's definitions cannot be read.
    nlohmann::ordered_json changed = false;
    if (r.primaryRc == PRC_OK) {
        bool defined = false;
        std::vector<FieldDifference> differences;
        // A home that cannot be read does not fail the dry run: the output says null and gives the
        // reason, and the exit code is still the library's.
        const int rc = CompareWithNode(home, def, &defined, &differences);
        if (rc != NODE_HOME_OK) {
            changed = nullptr;
            const std::string why = NodeResultMeaning(rc);
            extras.lines.push_back("the verb would hand " + def.Describe() +
                                   " to the node; whether that changes its definitions is not "
                                   "known: they cannot be read (" +
                                   why + ")");
            extras.json["changed_unknown"] = why;
        } else if (!defined || !differences.empty()) {
            // The node's own rules decide, as in the real run: asked of
            // the node in a trial that changes nothing.
            int answer = NODE_HOME_OK;
            // Asked only for a new or differing definition; an identical one is reported as
            // unchanged without a trial.
            const int trialRc = TryDefinition(home, def, &answer);
            if (trialRc == NODE_HOME_OK && answer != NODE_HOME_OK)
                return refused(NodeResultMeaning(answer));
            // Also set when the trial could not run: the comparison alone shows a difference, and
            // the extra line below says that acceptance is unknown.
            changed = true;
            extras.lines.push_back("the verb would define " + def.Describe());
            if (trialRc != NODE_HOME_OK)
                extras.lines.push_back("whether the node accepts it is not known: it could not "
                                       "try the definition (" +
                                       std::string(NodeResultMeaning(trialRc)) + ")");
        } else {
            extras.lines.push_back(def.Describe() +
                                   " is defined so already: the verb would change nothing");
        }
    } else {
        extras.lines.push_back("dry run: the library refuses the request; the node was not called");
    }
    extras.json["dry_run"] = true;
    extras.json["changed"] = changed;
    // Would change, would not change and not known all leave with the same exit code; scripts have
    // to read "changed" to tell them apart.
    return PrintVerbReport(call, r, json, extras, r.codes.exitCode);
}

} // namespace

std::string LuDefinition::Name() const {
    return partner ? partnerLu.fqplu_name : localLu.lu_name;
}

std::string LuDefinition::Alias() const {
    return partner ? partnerLu.plu_alias : localLu.lu_alias;
}

std::string LuDefinition::Describe() const {
    return std::string(partner ? "partner LU " : "local LU ") + Printable(Name()) + " (alias " +
           Printable(Alias()) + ")";
}

// The block must be completed and of full size: for a partner, the aliases and the overlay behind
// them are read as well as the fixed structure.
LuDefinition DefinitionOfBlock(bool partner, const std::vector<unsigned char> &block) {
    LuDefinition def;
    def.partner = partner;
    if (partner)
        def.partnerLu = PartnerLuOfBlock(reinterpret_cast<const DEFINE_PARTNER_LU *>(block.data()));
    else
        def.localLu = LocalLuOfBlock(*reinterpret_cast<const DEFINE_LOCAL_LU_ZEPH *>(block.data()));
    return def;
}

LuDefinition CompleteDefinition(bool partner, std::vector<unsigned char> &block,
                                VerbEvents *events) {
    // The completion runs before the block is read back, because it may fill in the name or the
    // alias that the definition is made of.
    VerbEvents account =
        partner ? CompletePartnerLuBlock(reinterpret_cast<DEFINE_PARTNER_LU *>(block.data()))
                : CompleteLocalLuBlock(reinterpret_cast<DEFINE_LOCAL_LU_ZEPH *>(block.data()));
    if (events) *events = std::move(account);
    return DefinitionOfBlock(partner, block);
}

int CompareWithNode(const NodeHome &home, const LuDefinition &def, bool *defined,
                    std::vector<FieldDifference> *differences) {
    // Cleared first, so an empty list means "the same" only together with NODE_HOME_OK and
    // *defined true; after a failed lookup, or for an unknown name, it is empty too.
    differences->clear();
    int rc;
    if (def.partner) {
        NodePartnerLu now;
        rc = home.FindPartner(def.Name(), &now, defined);
        if (rc == NODE_HOME_OK && *defined) *differences = LuDifferences(now, def.partnerLu);
    } else {
        NODE_LOCAL_LU now;
        rc = home.FindLocal(def.Name(), &now, defined);
        if (rc == NODE_HOME_OK && *defined) *differences = LuDifferences(now, def.localLu);
    }
    return rc;
}

// Looks up the node's definition, issues the verb, then derives "changed" from the two. The hold
// is declared at function level so that it spans the lookup, the verb and the report of dropped
// aliases.
int RunDefineVerb(VerbCall &call, bool partner, bool json, bool dryRun) {
    const NodeHome home = NodeHome::Find();
    if (dryRun) return DryRun(home, call, partner, json);
    // Not between the steps of an apply that holds the home. A home that
    // cannot be held for another reason is the verb's to report.
    NodeHome::Hold hold;
    if (home.Found() && home.TakeHold(holdWaitMs, &hold) == NODE_HOME_BUSY)
        return ReportError(json, ExitFailure,
                           "the node home '" + Printable(home.Path()) +
                               "' is held by another administrator (an apply?); nothing was done");
    // What the node holds of the name before: the verb changed the node
    // when it succeeded over no definition or a different one.
    std::vector<unsigned char> completed = call.block;
    LuDefinition def = CompleteDefinition(partner, completed);
    VerbResult codes;
    codes.before = call.block;
    ReadVerbCodes(completed, &codes);
    bool defined = false, known = false;
    std::vector<FieldDifference> differences;
    std::string why;
    // When the completion already fails there is no usable definition to look up, and known stays
    // false.
    if (codes.primaryRc == PRC_OK) {
        const int rc = CompareWithNode(home, def, &defined, &differences);
        known = rc == NODE_HOME_OK;
        if (!known) why = NodeResultMeaning(rc);
    }
    // Must come after CompareWithNode: once the verb has succeeded, the lookup would find the new
    // definition and no longer the old one.
    VerbResult r = IssueVerb(call);
    const bool seen = known;
    // For example, a name the node holds with one differing field gives defined true and one
    // difference, so changed is true; with no difference it is false, and with a failed verb it is
    // false whatever was found.
    const bool changed = known && r.primaryRc == PRC_OK && (!defined || !differences.empty());
    ReportExtras extras;
    // A verb that succeeded without the node's definitions seen before and
    // after: whether it changed them is not known (null), never "unchanged".
    const bool unknown = !seen && r.primaryRc == PRC_OK;
    // A default-constructed ordered_json is null, which is how "not known" appears in the output.
    extras.json["changed"] = unknown ? nlohmann::ordered_json() : nlohmann::ordered_json(changed);
    extras.json["dry_run"] = false;
    if (unknown) {
        extras.lines.push_back("whether the node's definitions changed is not known: they cannot "
                               "be read (" +
                               why + ")");
        extras.json["changed_unknown"] = why;
    } else if (r.primaryRc == PRC_OK)
        extras.lines.push_back(changed ? "changed: the node's definitions changed"
                                       : "unchanged: the node had this definition already");
    // A redefinition may drop alternate aliases: say which.
    if (json && partner) ReportDroppedAltAliases(home, call.block, &extras.json);
    int exitCode = PrintVerbReport(call, r, json, extras, r.codes.exitCode);
    if (!json && partner) ReportDroppedAltAliases(home, call.block, nullptr);
    return exitCode;
}

// The vector's bytes start as zero, so fields that no option sets stay zero. numAltAliases has no
// effect for a local LU.
VerbCall DefineCall(bool partner, unsigned numAltAliases) {
    VerbCall call;
    if (partner) {
        call = {"DEFINE_PARTNER_LU", DefinePartnerLuFields(numAltAliases),
                std::vector<unsigned char>(DEFINE_PARTNER_LU_SIZE(numAltAliases))};
        reinterpret_cast<DEFINE_PARTNER_LU *>(call.block.data())->opcode = OP_DEFINE_PARTNER_LU;
    } else {
        call = {"DEFINE_LOCAL_LU_ZEPH", DefineLocalLuFields(),
                std::vector<unsigned char>(sizeof(DEFINE_LOCAL_LU_ZEPH))};
        reinterpret_cast<DEFINE_LOCAL_LU_ZEPH *>(call.block.data())->opcode =
            OP_DEFINE_LOCAL_LU_ZEPH;
    }
    return call;
}

namespace {

int RunDefineCommand(const DefineCommand &c, FieldValues &v, bool json, bool dryRun) {
    const std::vector<std::string> &altAliases = v.List("alt_alias");
    // Checked before the count is used to size the block.
    if (altAliases.size() > maxAltAliases)
        return ReportError(json, ExitUsage,
                           "--alt-alias given " + std::to_string(altAliases.size()) +
                               " times; the block holds at most " + std::to_string(maxAltAliases));
    WarnIfNonContiguous("--mask", v.Text("ip_address_mask"));
    const unsigned n = (unsigned)altAliases.size();
    VerbCall call = DefineCall(c.partner, n);
    // The count in the block must equal the one it was sized for: the overlay is found behind
    // num_of_alt_aliases aliases, so with 2 it starts two alias lengths after the fixed structure.
    if (c.partner) v.Number("num_of_alt_aliases") = n;
    // Fill returns the name of a field whose value does not fit, or an empty string when all were
    // stored.
    if (std::string field = v.Fill(call.fields, call.block.data()); !field.empty())
        return ReportError(json, ExitFailure,
                           "the value for " + field + " does not fit the block; nothing was done");
    return RunDefineVerb(call, c.partner, json, dryRun);
}

} // namespace

void AddDefineCommand(CLI::App &app, Context &ctx, const DefineCommand &c) {
    // Shared, because the options and the callback use these values during parsing, after this
    // function has returned.
    auto v = std::make_shared<FieldValues>();
    auto dryRun = std::make_shared<bool>(false);
    CLI::App *cmd = app.add_subcommand(c.name, c.summary);
    DescribeFromManual(cmd);
    const VerbCall empty = DefineCall(c.partner, 1); // one alias: its field for the widths
    // Rows without an option name get no command line option.
    for (const OptionRow &row : c.rows)
        if (row.option) v->Add(cmd, empty.fields, row);
    cmd->add_flag("--dry-run", *dryRun,
                  "Complete the name and alias as the verb would and tell whether the "
                  "definition would change the node's; the node is not called");
    AddKeyOption(cmd, v->Text("key"));
    AddJsonFlag(cmd, ctx);
    cmd->footer(c.footer);
    // Parsing only stores the action in ctx.run; whoever calls that runs the command. c is
    // captured by copy, but ctx by reference, so ctx must outlive the parser.
    cmd->callback([&ctx, c, v, dryRun] {
        ctx.run = [&ctx, c, v, dryRun] { return RunDefineCommand(c, *v, ctx.json, *dryRun); };
    });
}

} // namespace zephctl
