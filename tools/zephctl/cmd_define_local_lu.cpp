// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl define-local-lu: DEFINE_LOCAL_LU_ZEPH with an option for every
// input field, the node's own fields included.
#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/verb_options.h"
#include "tools/zephctl/define_flow.h"

namespace zephctl {

namespace {

struct LocalLuOptions {
    std::string luName;
    std::string luAlias;
    std::string mask = "0.0.0.0";
    std::string hostLinkName;
    std::string luModelName;
    std::string key;
    unsigned nauAddress = 0;
    unsigned externalSupport = 0;
    unsigned registerToDns = 0;
    bool dryRun = false;
};

int RunDefineLocalLu(const LocalLuOptions &o, bool json) {
    WarnIfNonContiguous("--mask", o.mask);
    VerbCall call{"DEFINE_LOCAL_LU_ZEPH", DefineLocalLuFields(),
                  std::vector<unsigned char>(sizeof(DEFINE_LOCAL_LU_ZEPH))};
    DEFINE_LOCAL_LU_ZEPH *b = reinterpret_cast<DEFINE_LOCAL_LU_ZEPH *>(call.block.data());
    b->opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    PutAscii(b->key, sizeof b->key, o.key);
    PutEbcdic(b->lu_name, sizeof b->lu_name, o.luName);
    PutAscii(b->lu_alias, sizeof b->lu_alias, o.luAlias);
    b->nau_address = (unsigned char)o.nauAddress;
    b->external_support = (unsigned char)o.externalSupport;
    PutAscii(b->host_link_name, sizeof b->host_link_name, o.hostLinkName);
    PutAscii(b->lu_model_name, sizeof b->lu_model_name, o.luModelName);
    b->ip_address_mask = DottedValue(o.mask);
    b->register_to_dns = (unsigned char)o.registerToDns;
    return RunDefineVerb(call, false, json, o.dryRun);
}

} // namespace

void AddDefineLocalLuCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<LocalLuOptions>();
    CLI::App *cmd = app.add_subcommand("define-local-lu",
                                       "Define a local LU at the node (DEFINE_LOCAL_LU_ZEPH)");
    Describe(
        cmd,
        "Issues DEFINE_LOCAL_LU_ZEPH. The library checks the LU name, fills its '*' wildcards\n"
        "from the local host's address under --mask, defaults the alias to the name and hands\n"
        "the block to the node, whose return codes are reported. The node's own fields are\n"
        "passed as given.");
    cmd->add_option("-n,--lu-name", o->luName,
                    "LU name, up to 8 bytes; may hold '*' wildcards (not first)")
        ->required()
        ->type_name("NAME")
        ->check(FitsField(ZEPH_LU_NAME_LEN, "LU***"));
    cmd->add_option("-a,--lu-alias", o->luAlias, "LU alias, up to 8 bytes; absent: the LU name")
        ->type_name("ALIAS")
        ->check(FitsField(ZEPH_ALIAS_LEN, "LUALIAS1"));
    cmd->add_option("-m,--mask", o->mask,
                    "Address mask for the wildcards, dotted or as a prefix length (/24)")
        ->type_name("MASK")
        ->transform(MaskValue())
        ->capture_default_str();
    AddByteOption(cmd, "--nau-address", o->nauAddress, "Node's nau_address byte (0-255)");
    AddByteOption(cmd, "--external-support", o->externalSupport,
                  "Node's external_support byte (0-255)");
    cmd->add_option("--host-link-name", o->hostLinkName, "Node's host_link_name, up to 8 bytes")
        ->check(FitsField(8, "HOSTLINK"));
    cmd->add_option("--lu-model-name", o->luModelName, "Node's lu_model_name, up to 7 bytes")
        ->check(FitsField(7, "MODEL01"));
    AddByteOption(cmd, "--register-to-dns", o->registerToDns,
                  "Node's register_to_dns byte (0-255)");
    cmd->add_flag("--dry-run", o->dryRun,
                  "Complete the name and alias as the verb would and tell whether the "
                  "definition would change the node's; the node is not called");
    AddKeyOption(cmd, o->key);
    AddJsonFlag(cmd, ctx);
    cmd->footer("Example:\n  zephctl define-local-lu -n 'LU***' -m 255.255.255.0\n"
                "  gives LU02D, alias LU02D, on the host 192.168.5.77.");
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunDefineLocalLu(*o, ctx.json); }; });
}

} // namespace zephctl
