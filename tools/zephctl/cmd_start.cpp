// zephctl start: START_ZEPH with an option for every input field.
#include <cstring>
#include <memory>

#include "ZEPHAPI.h"
#include "block_fields.h"
#include "progress.h"
#include "start_phase.h"
#include "verb_options.h"
#include "verb_report.h"

namespace zephctl {

namespace {

struct StartOptions {
    std::string fqcpName;
    std::string cpAlias;
    std::string mask = "0.0.0.0";
    std::string suffix;
    std::string key;
    uint16_t connectionRetry = 0;
    uint16_t unackedDgRetry = 0;
    uint16_t unsentDgRetry = 0;
    uint16_t inactivityTimer = 0;
    uint16_t conwait = 0;
    unsigned updateCfgFile = 0;
};

int RunStart(const StartOptions &o, bool json) {
    VerbCall call{"START_ZEPH", StartZephFields(), std::vector<unsigned char>(sizeof(START_ZEPH))};
    START_ZEPH *b = reinterpret_cast<START_ZEPH *>(call.block.data());
    b->opcode = OP_START_ZEPH;
    PutAscii(b->key, sizeof b->key, o.key);
    PutEbcdic(b->fqcp_name, sizeof b->fqcp_name, o.fqcpName);
    PutAscii(b->cp_alias, sizeof b->cp_alias, o.cpAlias);
    b->update_cfg_file = (unsigned char)o.updateCfgFile;
    b->ip_address_mask = DottedValue(o.mask);
    b->connection_retry_secs = o.connectionRetry;
    b->unacked_dg_retry_secs = o.unackedDgRetry;
    b->unsent_dg_retry_secs = o.unsentDgRetry;
    b->inactivity_timer_secs = o.inactivityTimer;
    b->conwait_secs = o.conwait;
    PutAscii(b->domain_name_suffix, sizeof b->domain_name_suffix, o.suffix);

    return RunVerb(call, json, [](const std::function<void()> &issue) {
        StartPhaseWatch watch;
        ProgressLine progress([&watch] { return watch.Phase(); });
        issue();
    });
}

void AddTimer(CLI::App *cmd, const char *name, uint16_t &value, const char *what, int def) {
    cmd->add_option(name, value,
                    std::string(what) + " in seconds; 0 or absent: the library's default (" +
                        std::to_string(def) + ")")
        ->type_name("SECS")
        ->check(CLI::Range(0, 65535));
}

} // namespace

void AddStartCommand(CLI::App &app, Context &ctx) {
    auto o = std::make_shared<StartOptions>();
    CLI::App *cmd = app.add_subcommand(
        "start", "Start the node's ZEPH feature (START_ZEPH), or compare with the running one");
    Describe(
        cmd,
        "Issues START_ZEPH. When the node runs no configuration, the library writes ZEPH.RSP\n"
        "from the node's default configuration with these values, runs the setup tool, starts\n"
        "the node and waits until it is active (15 seconds or more). When the node already\n"
        "runs a configuration, nothing is changed: every value that differs from the running\n"
        "one is replaced by it and reported (SRC_VALUES_REPLACED).\n"
        "Wildcards '*' in the control-point name are filled from the local host's address\n"
        "under --mask. Names are given in ASCII; zephctl converts them to the block's EBCDIC.");
    cmd->add_option("-n,--fqcp-name", o->fqcpName,
                    "Fully qualified control-point name NETID.NAME, up to 17 bytes; the name "
                    "part may hold '*' wildcards (not first)")
        ->required()
        ->type_name("NAME")
        ->check(FitsField(ZEPH_FQ_NAME_LEN));
    cmd->add_option("-a,--cp-alias", o->cpAlias,
                    "Control-point alias, up to 8 bytes; absent: the control-point name")
        ->type_name("ALIAS")
        ->check(FitsField(ZEPH_ALIAS_LEN));
    cmd->add_option("-m,--mask", o->mask,
                    "Address mask for the wildcards; its 0 bits are the host bits that fill them")
        ->type_name("A.B.C.D")
        ->check(DottedIpv4())
        ->capture_default_str();
    cmd->add_option("-s,--suffix", o->suffix,
                    "Domain-name suffix of the KORVEL transport, up to 220 bytes; absent: the "
                    "library's default")
        ->type_name("DOMAIN")
        ->check(FitsField(ZEPH_SUFFIX_LEN));
    AddTimer(cmd, "--connection-retry-secs", o->connectionRetry, "Connection retry", 300);
    AddTimer(cmd, "--unacked-dg-retry-secs", o->unackedDgRetry, "Unacknowledged datagram retry",
             10);
    AddTimer(cmd, "--unsent-dg-retry-secs", o->unsentDgRetry, "Unsent datagram retry", 3);
    AddTimer(cmd, "--inactivity-timer-secs", o->inactivityTimer, "Inactivity timer", 30);
    AddTimer(cmd, "--conwait-secs", o->conwait, "Connection wait", 30);
    cmd->add_option("--update-cfg-file", o->updateCfgFile,
                    "The block's update_cfg_file byte (0-255), carried unchanged")
        ->type_name("BYTE")
        ->check(CLI::Range(0, 255));
    AddKeyOption(cmd, o->key);
    AddJsonFlag(cmd, ctx);
    cmd->footer("Example:\n  zephctl start -n 'NETA.CP***' -m 255.255.255.0\n"
                "  gives NETA.CP02D on the host 192.168.5.77.");
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunStart(*o, ctx.json); }; });
}

} // namespace zephctl
