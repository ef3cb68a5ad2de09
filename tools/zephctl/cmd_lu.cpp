// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl lu: the LU definitions of the stand-in node's home. "list" shows
// the local and partner LUs with their aliases; "delete" removes one
// through the node's own administration (there is no verb for it), after
// filling the name's wildcards exactly as the define verb would.
#include <cstring>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/command_error.h"
#include "tools/zephctl/exit_codes.h"
#include "tools/zephctl/json_out.h"
#include "tools/zephctl/lu_dry_run.h"
#include "tools/zephctl/node_view.h"
#include "tools/zephctl/home_choice.h"
#include "tools/zephctl/lu_listing.h"
#include "tools/zephctl/return_codes.h"
#include "tools/zephctl/verb_options.h"

namespace zephctl {

namespace {

// Lists the LU definitions of a node home and deletes single ones. Both commands find the home
// through ResolveNodeHome and report failures through ReportError, so text and JSON callers get
// the same causes. A deletion first settles from the name alone whether the LU is local or
// partner, then has CompleteName fill the wildcards, and only then takes the hold on the home and
// deletes. The options are filled while parsing, and the work runs later through ctx.run.
struct LuDeleteOptions {
    std::string name;
    std::string mask = "0.0.0.0";
    std::string partnerHost;
    std::string partnerIp = "0.0.0.0";
    bool dryRun = false;
    bool partnerGiven = false; // --partner-host or --partner-ip
};

// Reads all definitions before printing any, so a failed read yields only the error.
int RunList(const Context &ctx) {
    NodeHome home;
    std::string why;
    if (!ResolveNodeHome(ctx, &home, &why)) return ReportError(ctx.json, ExitFailure, why);
    NodeLus lus;
    int rc = home.ReadLus(&lus);
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           "cannot read the LU definitions of '" + Printable(home.Path()) +
                               "': " + NodeResultMeaning(rc));
    if (ctx.json)
        PrintLusJson(std::cout, nlohmann::ordered_json::object(), lus);
    else
        PrintLusText(std::cout, lus);
    return ExitOk;
}

// The name the define verb would give: the library's completion.
int CompleteName(const LuDeleteOptions &o, bool partner, bool json, std::string *name) {
    // Both branches copy the codes out of their block, so that the check after them serves either
    // kind.
    uint16_t opcode, primaryRc;
    uint32_t secondaryRc;
    if (partner) {
        // The vector starts zeroed, so fields not set below are zero. It is sized for no alternate
        // aliases, and the overlay offset must be taken for the same count, or the overlay would
        // not lie where the block ends its fixed part.
        std::vector<unsigned char> raw(DEFINE_PARTNER_LU_SIZE(0));
        DEFINE_PARTNER_LU *b = reinterpret_cast<DEFINE_PARTNER_LU *>(raw.data());
        b->opcode = opcode = OP_DEFINE_PARTNER_LU;
        PutEbcdic(b->fqplu_name, sizeof b->fqplu_name, o.name);
        auto *ov = reinterpret_cast<DEFINE_PARTNER_LU_ZEPH_OVERLAY *>(
            raw.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(0));
        ov->ip_address_mask = DottedValue(o.mask);
        ov->partner_ip_addr = DottedValue(o.partnerIp);
        PutAscii(ov->partner_hostname, sizeof ov->partner_hostname, o.partnerHost);
        // Completion works in place: the name is read back from the field that held the wildcards,
        // and the codes from the block's head.
        CompletePartnerLuBlock(b);
        *name = GetEbcdic(b->fqplu_name, sizeof b->fqplu_name);
        primaryRc = b->primary_rc;
        secondaryRc = b->secondary_rc;
    } else {
        DEFINE_LOCAL_LU_ZEPH b;
        // A local block is on the stack and not zeroed by itself, unlike the vector above.
        memset(&b, 0, sizeof b);
        b.opcode = opcode = OP_DEFINE_LOCAL_LU_ZEPH;
        PutEbcdic(b.lu_name, sizeof b.lu_name, o.name);
        b.ip_address_mask = DottedValue(o.mask);
        CompleteLocalLuBlock(&b);
        *name = GetEbcdic(b.lu_name, sizeof b.lu_name);
        primaryRc = b.primary_rc;
        secondaryRc = b.secondary_rc;
    }
    // Success needs both codes clear; a secondary code beside PRC_OK counts as a failure too. The
    // name has been written by then, but RunDelete uses it only after ExitOk.
    if (primaryRc == PRC_OK && secondaryRc == 0) return ExitOk;
    CodeDescription d = DescribeCodes(opcode, primaryRc, secondaryRc);
    return ReportError(
        json, d.exitCode,
        "lu delete: cannot complete '" + Printable(o.name) + "' as " +
            (partner ? "DEFINE_PARTNER_LU" : "DEFINE_LOCAL_LU_ZEPH") + " would: " + d.primaryName +
            (d.secondaryName.empty() ? "" : ", " + d.secondaryName) + ": " + d.meaning);
}

int RunDelete(const LuDeleteOptions &o, const Context &ctx) {
    const bool partner = o.name.find('.') != std::string::npos;
    const char *kind = partner ? "partner" : "local";
    size_t width = partner ? ZEPH_FQ_NAME_LEN : ZEPH_LU_NAME_LEN;
    // Checked on the name as typed, before CompleteName puts it into a field of fixed width.
    if (o.name.size() > width)
        return ReportError(ctx.json, ExitUsage,
                           "lu delete: NAME '" + Printable(o.name) + "' is " +
                               std::to_string(o.name.size()) + " bytes long; a " + kind +
                               " LU name holds at most " + std::to_string(width) +
                               (partner ? " (e.g. NETA.PLU1)" : " (e.g. LU1)"));
    // Refused instead of ignored: a local name is filled from the local host's address, so a
    // partner address would have no effect on which LU is deleted.
    if (!partner && o.partnerGiven)
        return ReportError(ctx.json, ExitUsage,
                           "lu delete: --partner-host and --partner-ip are for partner LU "
                           "names (NETID.NAME, e.g. NETA.PL**); '" +
                               Printable(o.name) + "' is a local LU name");
    NodeHome home;
    std::string why;
    if (!ResolveNodeHome(ctx, &home, &why)) return ReportError(ctx.json, ExitFailure, why);
    std::string name;
    int rc = CompleteName(o, partner, ctx.json, &name);
    // CompleteName has already reported the failure, so only its exit status is passed on.
    if (rc != ExitOk) return rc;

    // Not between the steps of an apply that holds the home.
    NodeHome::Hold hold;
    // Only a real deletion takes the hold. The hold object is declared outside this branch so that
    // it lives until the function returns and covers the call to DeleteLu.
    if (!o.dryRun)
        if (rc = home.TakeHold(holdWaitMs, &hold); rc != NODE_HOME_OK)
            return ReportError(ctx.json, ExitFailure,
                               "lu delete: cannot hold the node home '" + Printable(home.Path()) +
                                   "': " + NodeResultMeaning(rc));
    bool deleted = false;
    // The find calls fill the same flag as the deletion, so in a dry run deleted means that the LU
    // was found. The records they fill are not read.
    if (o.dryRun) {
        NODE_LOCAL_LU local;
        NODE_PARTNER_LU other;
        rc = partner ? home.FindPartner(name, &other, &deleted)
                     : home.FindLocal(name, &local, &deleted);
    } else {
        rc = home.DeleteLu(partner, name, &deleted);
    }
    if (rc != NODE_HOME_OK)
        return ReportError(ctx.json, ExitFailure,
                           "lu delete: cannot change the LU definitions of '" +
                               Printable(home.Path()) + "': " + NodeResultMeaning(rc));
    if (ctx.json) {
        // With dry_run true, changed tells what would happen, not what did.
        PrintJson({{"changed", deleted}, {"kind", kind}, {"name", name}, {"dry_run", o.dryRun}});
    } else if (deleted) {
        std::cout << (o.dryRun ? "would delete " : "deleted ") << kind << " LU " << Printable(name)
                  << "\n";
    } else {
        // A name that is not defined is no error and ends with ExitOk as well, so deleting the
        // same LU twice succeeds both times.
        std::cout << kind << " LU " << Printable(name) << " is not defined; nothing "
                  << (o.dryRun ? "to delete" : "deleted") << "\n";
    }
    return ExitOk;
}

} // namespace

void AddLuCommand(CLI::App &app, Context &ctx) {
    CLI::App *lu = app.add_subcommand("lu", "List and delete the LUs defined at the node");
    Describe(lu, "The LU definitions that the stand-in node keeps in its node home.");
    // Exactly one of list and delete must be given.
    lu->require_subcommand(1, 1);

    CLI::App *list =
        lu->add_subcommand("list", "List the local and partner LUs with their aliases");
    AddJsonFlag(list, ctx);
    list->callback([&ctx] { ctx.run = [&ctx] { return RunList(ctx); }; });

    auto o = std::make_shared<LuDeleteOptions>();
    CLI::App *del = lu->add_subcommand("delete", "Delete a local or a partner LU definition");
    Describe(del,
             "NAME without a '.' is a local LU name, with one a fully qualified partner LU\n"
             "name. Its '*' wildcards are filled as the define verb would fill them: from the\n"
             "local host's address for a local name, from the partner's (--partner-host, else\n"
             "--partner-ip) for a partner name, under --mask. Deleting a name that is not\n"
             "defined changes nothing and succeeds. --dry-run tells what would be deleted.");
    del->add_option("name", o->name, "The LU name, LU1 or NETA.PLU1; may hold '*' wildcards")
        ->required()
        ->type_name("NAME");
    // The transform runs while parsing, so a prefix length such as /24 has been handled before
    // CompleteName passes the text to DottedValue.
    del->add_option("-m,--mask", o->mask,
                    "Address mask for the wildcards, dotted or as a prefix length (/24)")
        ->type_name("MASK")
        ->transform(MaskValue())
        ->capture_default_str();
    // The length is checked while parsing, ahead of the copy into the overlay's partner_hostname
    // field.
    CLI::Option *host =
        del->add_option("--partner-host", o->partnerHost,
                        "Partner's host name for a partner name's wildcards, up to 220 bytes")
            ->type_name("HOST")
            ->check(FitsField(ZEPH_HOSTNAME_LEN));
    CLI::Option *ip = del->add_option("--partner-ip", o->partnerIp,
                                      "Partner's IPv4 address for a partner name's wildcards")
                          ->type_name("A.B.C.D")
                          ->check(Ipv4Address());
    // Giving both options is a parse error, so the order of precedence between host name and
    // address never comes into play here.
    host->excludes(ip);
    del->add_flag("--dry-run", o->dryRun, "Tell what would be deleted; change nothing");
    AddJsonFlag(del, ctx);
    del->callback([&ctx, o, host, ip] {
        // The counts are final only when the callback runs. The stored closure takes just the
        // options and the context, not the option pointers.
        o->partnerGiven = host->count() > 0 || ip->count() > 0;
        ctx.run = [&ctx, o] { return RunDelete(*o, ctx); };
    });
}

} // namespace zephctl
