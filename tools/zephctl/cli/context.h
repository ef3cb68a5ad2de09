// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// context.h - what the commands share: the global options (output form,
// node home) and the one action that the parsed command line selected.
#pragma once

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace zephctl {

struct Context {
    bool json = false;        // --json: one JSON object on stdout instead of text
    std::string home;         // --home DIR: the node home; empty: the DPATH search
    std::function<int()> run; // set by the subcommand that was given
};

// Each command adds its subcommand (options, help, action) to the app.
void AddStartCommand(CLI::App &app, Context &ctx);
void AddStopCommand(CLI::App &app, Context &ctx);
void AddDefineLocalLuCommand(CLI::App &app, Context &ctx);
void AddDefinePartnerLuCommand(CLI::App &app, Context &ctx);
void AddNodeCommand(CLI::App &app, Context &ctx);
void AddLuCommand(CLI::App &app, Context &ctx);
void AddNamesCommand(CLI::App &app, Context &ctx);
void AddApplyCommand(CLI::App &app, Context &ctx);
void AddVocabularyCommand(CLI::App &app, Context &ctx);
void AddFleetCommand(CLI::App &app, Context &ctx);

} // namespace zephctl
