// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl lu: the LU definitions of the stand-in node's home. "list" shows
// the local and partner LUs with their aliases; "delete" removes one
// through the node's own administration (there is no verb for it), after
// filling the name's wildcards exactly as the define verb would.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/lu/define_flow.h"
#include "tools/zephctl/cli/exit_codes.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/report/report.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/cli/home_choice.h"
#include "tools/zephctl/lu/lu_listing.h"
#include "tools/zephctl/report/return_codes.h"
#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// Filled during parsing and read by RunDelete later. RunDelete takes it by non-const reference
// because CompleteName adds the LU name to fields.
struct LuDeleteOptions {
    std::string name;
    FieldValues fields; // --mask, --partner-host, --partner-ip
    bool dryRun = false;
    bool partnerGiven = false; // --partner-host or --partner-ip
};

// lu list: the node's LUs.
struct ListReport {
    NodeLus lus;
    void Json(std::ostream &out) const { PrintLusJson(out, nlohmann::ordered_json::object(), lus); }
    void Text(std::ostream &out) const { PrintLusText(out, lus); }
};

// lu delete: the LU, and whether it was (or would be) deleted.
struct DeleteReport {
    // In a dry run, deleted means that the LU was found and would have been removed, so it must be
    // read together with dryRun.
    std::string kind, name;
    bool deleted = false, dryRun = false;
    void Json(std::ostream &out) const {
        out << JsonText({{"changed", deleted}, {"kind", kind}, {"name", name}, {"dry_run", dryRun}})
            << "\n";
    }
    void Text(std::ostream &out) const {
        if (deleted)
            out << (dryRun ? "would delete " : "deleted ") << kind << " LU " << Printable(name)
                << "\n";
        else
            out << kind << " LU " << Printable(name) << " is not defined; nothing "
                << (dryRun ? "to delete" : "deleted") << "\n";
    }
};

int RunList(const Context &ctx) {
    NodeHome home;
    std::string why;
    // ResolveNodeHome applies --home first and gives the reason when no home is found.
    if (!ResolveNodeHome(ctx, &home, &why)) return ReportError(ctx.json, ExitFailure, why);
    ListReport r;
    NodeLus &lus = r.lus;
    // The lists are read in full before anything is printed, so a failure gives only the error and
    // no partial listing.
    int rc = home.ReadLus(&lus);
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           "cannot read the LU definitions of '" + Printable(home.Path()) +
                               "': " + NodeResultMeaning(rc));
    PrintReport(r, ctx.json);
    return ExitOk;
}

// The name the define verb would give: the library's completion.
int CompleteName(LuDeleteOptions &o, bool partner, bool json, std::string *name) {
    // Builds the same block that the define verb takes, with no alternate aliases since only the
    // name is wanted. For a name such as 'NETA.PL**' the mask and partner options in fields supply
    // what the wildcards are filled from.
    VerbCall call = DefineCall(partner, 0);
    o.fields.Text(partner ? "fqplu_name" : "lu_name") = o.name;
    // Fill returns the name of the first field that does not fit, or "" when the block is
    // complete.
    if (std::string field = o.fields.Fill(call.fields, call.block.data()); !field.empty())
        return ReportError(json, ExitUsage,
                           "lu delete: the value for " + field + " does not fit the block");
    VerbResult r;
    // The block is copied before CompleteDefinition, which works on it in place and leaves its
    // return codes there for ReadVerbCodes.
    r.before = call.block;
    CompleteDefinition(partner, call.block);
    ReadVerbCodes(call.block, &r);
    // The name is read back from the block, as that is where the wildcards were filled. *name is
    // set even when the codes report a failure, so callers must look at the result first.
    const FieldInfo *f = FindField(call.fields, partner ? "fqplu_name" : "lu_name");
    *name = GetEbcdic(call.block.data() + f->offset, f->width);
    // Both codes must be clear; a secondary code alone is enough to refuse the name, so that
    // nothing is deleted under a doubtful one.
    if (r.primaryRc == PRC_OK && r.secondaryRc == 0) return ExitOk;
    CodeDescription d = DescribeCodes(partner ? OP_DEFINE_PARTNER_LU : OP_DEFINE_LOCAL_LU_ZEPH,
                                      r.primaryRc, r.secondaryRc);
    return ReportError(json, d.exitCode,
                       "lu delete: cannot complete '" + Printable(o.name) + "' as " + call.verb +
                           " would: " + d.primaryName +
                           (d.secondaryName.empty() ? "" : ", " + d.secondaryName) + ": " +
                           d.meaning);
}

int RunDelete(LuDeleteOptions &o, const Context &ctx) {
    // The dot alone decides the kind: 'NETA.PL**' is a partner LU and 'LU***' a local one. The
    // width, the block and the table searched all follow from this.
    const bool partner = o.name.find('.') != std::string::npos;
    const char *kind = partner ? "partner" : "local";
    size_t width = partner ? ZEPH_FQ_NAME_LEN : ZEPH_LU_NAME_LEN;
    // Tested ahead of Fill so that the message can give the length and the limit for this kind of
    // name.
    if (o.name.size() > width)
        return ReportError(ctx.json, ExitUsage,
                           "lu delete: NAME '" + Printable(o.name) + "' is " +
                               std::to_string(o.name.size()) + " bytes long; a " + kind +
                               " LU name holds at most " + std::to_string(width) +
                               (partner ? " (e.g. NETA.PLU1)" : " (e.g. LU1)"));
    // A local name is filled from this host, so a partner's address would have no effect; refusing
    // it tells the user of a likely slip in NAME.
    if (!partner && o.partnerGiven)
        return ReportError(ctx.json, ExitUsage,
                           "lu delete: --partner-host and --partner-ip are for partner LU "
                           "names (NETID.NAME, e.g. NETA.PL**); '" +
                               Printable(o.name) + "' is a local LU name");
    NodeHome home;
    std::string why;
    if (!ResolveNodeHome(ctx, &home, &why)) return ReportError(ctx.json, ExitFailure, why);
    std::string name;
    // The name is completed before the hold is taken, so a name that cannot be filled fails at
    // once without waiting for the home.
    int rc = CompleteName(o, partner, ctx.json, &name);
    if (rc != ExitOk) return rc;

    // Not between the steps of an apply that holds the home.
    // A dry run asks whether the hold could be had, taking none.
    NodeHome::Hold hold;
    // The hold is declared outside this condition so that it lasts to the end of the function and
    // covers the deletion. A real run may wait up to holdWaitMs for it.
    if (rc = o.dryRun ? home.CanHold() : home.TakeHold(holdWaitMs, &hold); rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           "lu delete: cannot hold the node home '" + Printable(home.Path()) +
                               "': " + NodeResultMeaning(rc));
    bool deleted = false;
    // The dry run makes the same search by the completed name but only looks. The found flag lands
    // in deleted, so one report serves both cases; local and other are just room for the result.
    if (o.dryRun) {
        NODE_LOCAL_LU local;
        NodePartnerLu other;
        rc = partner ? home.FindPartner(name, &other, &deleted)
                     : home.FindLocal(name, &local, &deleted);
    } else {
        rc = home.DeleteLu(partner, name, &deleted);
    }
    // Only a failed call is an error. A name that is not defined leaves deleted false, is reported
    // as such and exits with ExitOk, so deleting twice does no harm to a script.
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           "lu delete: cannot change the LU definitions of '" +
                               Printable(home.Path()) + "': " + NodeResultMeaning(rc));
    PrintReport(DeleteReport{kind, name, deleted, o.dryRun}, ctx.json);
    return ExitOk;
}

} // namespace

void AddLuCommand(CLI::App &app, Context &ctx) {
    CLI::App *lu = app.add_subcommand("lu", "List and delete the LUs defined at the node");
    Describe(lu, "The LU definitions that the stand-in node keeps in its node home.");
    lu->require_subcommand(1, 1);

    CLI::App *list =
        lu->add_subcommand("list", "List the local and partner LUs with their aliases");
    DescribeFromManual(list);
    AddJsonFlag(list, ctx);
    list->callback([&ctx] { ctx.run = [&ctx] { return RunList(ctx); }; });

    // Shared with the callbacks, because the options write into it during parsing and RunDelete
    // reads it after this function has returned.
    auto o = std::make_shared<LuDeleteOptions>();
    CLI::App *del = lu->add_subcommand("delete", "Delete a local or a partner LU definition");
    DescribeFromManual(del);
    del->add_option("name", o->name, "The LU name, LU1 or NETA.PLU1; may hold '*' wildcards")
        ->required()
        ->type_name("NAME");
    using S = OptionShape;
    // The partner block's fields describe the options for both kinds of name, since the kind is
    // not known until NAME has been parsed. The values are stored by field name and matched to the
    // chosen block in CompleteName.
    const std::vector<FieldInfo> partnerFields = DefinePartnerLuFields(0);
    o->fields.Add(del, partnerFields,
                  {"ip_address_mask", "-m,--mask", S::Mask,
                   "Address mask for the wildcards, dotted or as a prefix length (/24)", "MASK"});
    CLI::Option *host = o->fields.Add(
        del, partnerFields,
        {"partner_hostname", "--partner-host", S::Text,
         "Partner's host name for a partner name's wildcards, up to 220 bytes", "HOST"});
    CLI::Option *ip = o->fields.Add(del, partnerFields,
                                    {"partner_ip_addr",
                                     "--partner-ip",
                                     S::Address,
                                     "Partner's IPv4 address for a partner name's wildcards",
                                     "A.B.C.D",
                                     {},
                                     false});
    // Both name the partner's host, so giving the two together is refused by the parser.
    host->excludes(ip);
    del->add_flag("--dry-run", o->dryRun, "Tell what would be deleted; change nothing");
    AddJsonFlag(del, ctx);
    // The counts are known only once parsing is done, so partnerGiven is set here and not when the
    // options are added. Testing the counts also catches an option given with an empty value.
    del->callback([&ctx, o, host, ip] {
        o->partnerGiven = host->count() > 0 || ip->count() > 0;
        ctx.run = [&ctx, o] { return RunDelete(*o, ctx); };
    });
}

} // namespace zephctl
