// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl define-partner-lu: DEFINE_PARTNER_LU in its ZEPH form, with the
// alternate aliases and the overlay behind the fixed part.
#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/command_error.h"
#include "tools/zephctl/exit_codes.h"
#include "tools/zephctl/verb_options.h"
#include "tools/zephctl/define_flow.h"

namespace zephctl {

namespace {

struct PartnerLuOptions {
    std::string fqpluName;
    std::string pluAlias;
    std::string pluUnName;
    std::vector<std::string> altAliases;
    std::string mask = "0.0.0.0";
    std::string partnerIp = "0.0.0.0";
    std::string partnerHost;
    std::string key;
    uint32_t maxMcLlSendSize = 0;
    unsigned convSecurityVer = 0;
    unsigned parallelSessSupp = 0;
    unsigned defaultRoutingPreference = 0;
    bool dryRun = false;
};

int RunDefinePartnerLu(const PartnerLuOptions &o, bool json) {
    WarnIfNonContiguous("--mask", o.mask);
    const unsigned n = (unsigned)o.altAliases.size();
    VerbCall call{"DEFINE_PARTNER_LU", DefinePartnerLuFields(n),
                  std::vector<unsigned char>(DEFINE_PARTNER_LU_SIZE(n))};
    unsigned char *raw = call.block.data();
    DEFINE_PARTNER_LU *b = reinterpret_cast<DEFINE_PARTNER_LU *>(raw);
    b->opcode = OP_DEFINE_PARTNER_LU;
    PutAscii(b->key, sizeof b->key, o.key);
    PutEbcdic(b->fqplu_name, sizeof b->fqplu_name, o.fqpluName);
    PutAscii(b->plu_alias, sizeof b->plu_alias, o.pluAlias);
    PutAscii(b->plu_un_name, sizeof b->plu_un_name, o.pluUnName);
    b->max_mc_ll_send_size = o.maxMcLlSendSize;
    b->conv_security_ver = (unsigned char)o.convSecurityVer;
    b->parallel_sess_supp = (unsigned char)o.parallelSessSupp;
    b->default_routing_preference = (unsigned char)o.defaultRoutingPreference;
    b->num_of_alt_aliases = (unsigned char)n;
    for (unsigned i = 0; i < n; i++)
        PutAscii(raw + sizeof(DEFINE_PARTNER_LU) + DEFINE_PARTNER_LU_ALIAS_LEN * i,
                 DEFINE_PARTNER_LU_ALIAS_LEN, o.altAliases[i]);
    auto *ov = reinterpret_cast<DEFINE_PARTNER_LU_ZEPH_OVERLAY *>(
        raw + DEFINE_PARTNER_LU_OVERLAY_OFFSET(n));
    ov->ip_address_mask = DottedValue(o.mask);
    ov->partner_ip_addr = DottedValue(o.partnerIp);
    PutAscii(ov->partner_hostname, sizeof ov->partner_hostname, o.partnerHost);
    return RunDefineVerb(call, true, json, o.dryRun);
}

} // namespace

void AddDefinePartnerLuCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<PartnerLuOptions>();
    CLI::App *cmd = app.add_subcommand("define-partner-lu",
                                       "Define a partner LU at the node (DEFINE_PARTNER_LU)");
    Describe(
        cmd,
        "Issues DEFINE_PARTNER_LU in its ZEPH form. The library checks the fully qualified\n"
        "name and fills its '*' wildcards from the partner's address under --mask: the\n"
        "address of --partner-host when one is given, else --partner-ip. It defaults the alias\n"
        "to the LU name part, sets default_routing_preference to 1 and hands the block to the\n"
        "node, whose return codes are reported. The node's own fields are passed as given.");
    cmd->add_option("-n,--fqplu-name", o->fqpluName,
                    "Fully qualified partner LU name NETID.NAME, up to 17 bytes; the name part "
                    "may hold '*' wildcards (not first)")
        ->required()
        ->type_name("NAME")
        ->check(FitsField(ZEPH_FQ_NAME_LEN, "NETA.PL**"));
    cmd->add_option("-a,--plu-alias", o->pluAlias,
                    "Partner LU alias, up to 8 bytes; absent: the LU name part")
        ->type_name("ALIAS")
        ->check(FitsField(ZEPH_ALIAS_LEN, "PLALIAS1"));
    cmd->add_option("-m,--mask", o->mask,
                    "Address mask for the wildcards, applied to the partner's address; dotted "
                    "or as a prefix length (/16)")
        ->type_name("MASK")
        ->transform(MaskValue())
        ->capture_default_str();
    cmd->add_option("--partner-host", o->partnerHost,
                    "Partner's host name, up to 220 bytes, resolved when the name holds "
                    "wildcards; takes precedence over --partner-ip")
        ->type_name("HOST")
        ->check(FitsField(ZEPH_HOSTNAME_LEN, "partner.example.org"));
    cmd->add_option("--partner-ip", o->partnerIp,
                    "Partner's IPv4 address, used when no host name is given; 0.0.0.0: none")
        ->type_name("A.B.C.D")
        ->check(Ipv4Address())
        ->capture_default_str();
    cmd->add_option("--alt-alias", o->altAliases,
                    "Alternate alias, up to 8 bytes; repeat for more (at most 255)")
        ->type_name("ALIAS")
        ->check(FitsField(DEFINE_PARTNER_LU_ALIAS_LEN, "ALTALIAS"))
        ->take_all()
        ->allow_extra_args(false);
    cmd->add_option("--plu-un-name", o->pluUnName, "Node's plu_un_name, up to 8 bytes")
        ->check(FitsField(8, "UNNAME01"));
    cmd->add_option("--max-mc-ll-send-size", o->maxMcLlSendSize,
                    "Node's max_mc_ll_send_size (0-4294967295)")
        ->check(CLI::Range(0ul, 4294967295ul));
    AddByteOption(cmd, "--conv-security-ver", o->convSecurityVer,
                  "Node's conv_security_ver byte (0-255)");
    AddByteOption(cmd, "--parallel-sess-supp", o->parallelSessSupp,
                  "Node's parallel_sess_supp byte (0-255)");
    AddByteOption(cmd, "--default-routing-preference", o->defaultRoutingPreference,
                  "default_routing_preference byte (0-255); the library always sends 1");
    cmd->add_flag("--dry-run", o->dryRun,
                  "Complete the name and alias as the verb would and tell whether the "
                  "definition would change the node's; the node is not called");
    AddKeyOption(cmd, o->key);
    AddJsonFlag(cmd, ctx);
    cmd->footer("Example:\n  zephctl define-partner-lu -n 'NETA.PL**' -m 255.255.0.0 "
                "--partner-ip 10.1.200.37\n  gives NETA.PL15, alias PL15.");
    cmd->callback([&ctx, o] {
        ctx.run = [&ctx, o]() -> int {
            if (o->altAliases.size() > maxAltAliases) {
                return ReportError(ctx.json, ExitUsage,
                                   "--alt-alias given " + std::to_string(o->altAliases.size()) +
                                       " times; the block holds at most " +
                                       std::to_string(maxAltAliases));
            }
            return RunDefinePartnerLu(*o, ctx.json);
        };
    });
}

} // namespace zephctl
