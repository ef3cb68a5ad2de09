// zephctl stop: STOP_ZEPH, which runs the node's stop command.
#include <memory>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/verb_options.h"
#include "tools/zephctl/verb_report.h"

namespace zephctl {

namespace {

int RunStop(const std::string &key, bool json) {
    VerbCall call{"STOP_ZEPH", StopZephFields(), std::vector<unsigned char>(sizeof(STOP_ZEPH))};
    STOP_ZEPH *b = reinterpret_cast<STOP_ZEPH *>(call.block.data());
    b->opcode = OP_STOP_ZEPH;
    PutAscii(b->key, sizeof b->key, key);
    return RunVerb(call, json);
}

} // namespace

void AddStopCommand(CLI::App &app, Context &ctx) {
    auto key = std::make_shared<std::string>();
    CLI::App *cmd = app.add_subcommand("stop", "Stop the node (STOP_ZEPH)");
    Describe(cmd, "Issues STOP_ZEPH: the library runs the node's stop command QVSTOP ABNORMAL\n"
                  "(found along PATH) and waits for it. The verb reports no failure of its\n"
                  "own, whether or not a node was running; LU definitions stay at the node.");
    AddKeyOption(cmd, *key);
    AddJsonFlag(cmd, ctx);
    cmd->callback([&ctx, key] { ctx.run = [&ctx, key] { return RunStop(*key, ctx.json); }; });
}

} // namespace zephctl
