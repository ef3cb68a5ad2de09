// zephctl start: START_ZEPH with an option for every input field.
#include <cstring>
#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "config/keyword_table.h"
#include "tools/zephctl/progress.h"
#include "tools/zephctl/start_phase.h"
#include "tools/zephctl/verb_options.h"
#include "tools/zephctl/verb_report.h"

namespace zephctl {

namespace {

// The fields of the response-file keyword table are options of their own,
// one per row (text in text[i], a timer in timer[i] for row i).
struct StartOptions {
    // Indexed by the row number in rspKeywords, as is timer. AddFieldOption binds the options to
    // these elements and RunStart reads them back with the same index, so both loops must walk the
    // table in the same order.
    std::string text[RSP_KEYWORD_COUNT];
    uint16_t timer[RSP_KEYWORD_COUNT] = {};
    std::string mask = "0.0.0.0";
    std::string key;
    // Wider than the one-byte block field it ends up in. The 0 to 255 check on --update-cfg-file
    // is what keeps the cast in RunStart from cutting off high bits.
    unsigned updateCfgFile = 0;
};

// Fills a block that starts as all zero bytes, first the fixed fields and then one field per table
// row, and hands it to RunVerb with a wrapper that shows progress while the verb runs.
int RunStart(const StartOptions &o, bool json) {
    VerbCall call{"START_ZEPH", StartZephFields(), std::vector<unsigned char>(sizeof(START_ZEPH))};
    START_ZEPH *b = reinterpret_cast<START_ZEPH *>(call.block.data());
    b->opcode = OP_START_ZEPH;
    PutAscii(b->key, sizeof b->key, o.key);
    b->update_cfg_file = (unsigned char)o.updateCfgFile;
    b->ip_address_mask = DottedValue(o.mask);
    for (size_t i = 0; i < RSP_KEYWORD_COUNT; i++) {
        const RSP_KEYWORD &row = rspKeywords[i];
        // The table gives each field as a byte offset from the start of the block, so its offsets
        // and widths must match the layout of START_ZEPH.
        unsigned char *field = call.block.data() + row.offset;
        // AddStartCommand skips the same rows, so there is no user value to copy for them.
        if (!row.option) continue;
        if (row.kind == RSP_FQ_NAME)
            PutEbcdic(field, row.width, o.text[i]);
        else if (row.kind == RSP_TIMER)
            memcpy(field, &o.timer[i], sizeof o.timer[i]);
        else
            PutAscii(field, row.width, o.text[i]);
    }

    return RunVerb(call, json, [](const std::function<void()> &issue) {
        StartPhaseWatch watch;
        // The progress line calls back into watch through a reference. Declared after watch, it is
        // destroyed first, so the reference stays valid for its whole life.
        ProgressLine progress([&watch] { return watch.Phase(); });
        issue();
    });
}

// The default goes into the help text alone: an absent option leaves value at 0, and that 0 is
// what reaches the block. The range is that of uint16_t, so an accepted number fits.
void AddTimer(CLI::App *cmd, const char *name, const char *argName, uint16_t &value,
              const char *what, int def) {
    cmd->add_option(name, value,
                    std::string(what) + " in seconds; 0 or absent: the library's default (" +
                        std::to_string(def) + ")")
        ->type_name(argName)
        ->check(CLI::Range(0, 65535));
}

// The option of keyword row i. The control-point name is the one field
// START_ZEPH cannot do without.
void AddFieldOption(CLI::App *cmd, StartOptions &o, size_t i) {
    const RSP_KEYWORD &row = rspKeywords[i];
    if (row.kind == RSP_TIMER) {
        AddTimer(cmd, row.option, row.argName, o.timer[i], row.help, row.defaultValue);
        return;
    }
    // The width checked here is the one RunStart later passes to PutEbcdic or PutAscii for the
    // same row.
    CLI::Option *opt = cmd->add_option(row.option, o.text[i], row.help)
                           ->type_name(row.argName)
                           ->check(FitsField(row.width));
    if (row.kind == RSP_FQ_NAME) opt->required();
}

} // namespace

void AddStartCommand(CLI::App &app, Context &ctx) {
    // CLI11 writes parsed values through references into this object, after this function has
    // returned. The callback's copy of the pointer keeps it alive until then.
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
    for (size_t i = 0; i < RSP_KEYWORD_COUNT; i++)
        if (rspKeywords[i].option) AddFieldOption(cmd, *o, i);
    cmd->add_option("-m,--mask", o->mask,
                    "Address mask for the wildcards; its 0 bits are the host bits that fill them")
        ->type_name("A.B.C.D")
        ->check(DottedIpv4())
        ->capture_default_str();
    cmd->add_option("--update-cfg-file", o->updateCfgFile,
                    "The block's update_cfg_file byte (0-255), carried unchanged")
        ->type_name("BYTE")
        ->check(CLI::Range(0, 255));
    AddKeyOption(cmd, o->key);
    AddJsonFlag(cmd, ctx);
    cmd->footer("Example:\n  zephctl start -n 'NETA.CP***' -m 255.255.255.0\n"
                "  gives NETA.CP02D on the host 192.168.5.77.");
    // Parsing just stores the work in ctx.run. ctx.json is read when that runs, so the flag's
    // final value counts; ctx itself is held by reference and must outlive both lambdas.
    cmd->callback([&ctx, o] { ctx.run = [&ctx, o] { return RunStart(*o, ctx.json); }; });
}

} // namespace zephctl
