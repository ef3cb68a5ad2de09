// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// command_words.h - the command words of a command line (start, node
// status, ...): an unknown one that CLI11 left over is named and the
// nearest known one suggested.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zephctl {

// The visible subcommands of group (hidden ones, such as the completion
// generator, are left out).
std::vector<const CLI::App *> VisibleSubcommands(const CLI::App *group);

// The known name nearest to word ("strat" -> "start"), or "" when none is
// near enough to be meant.
std::string NearestName(const std::string &word, const std::vector<std::string> &names);

// After CLI11 refused a command line: when the words it could not place
// stand where a command was expected (below the deepest command group it
// parsed), the message naming the first, the nearest command and the
// commands; "" when CLI11's own message says it best.
std::string UnknownCommand(const CLI::App &app);

// True when argv asks for JSON output (--json before any "--"): errors met
// before CLI11 has parsed the line are then reported as JSON too.
bool JsonRequested(int argc, char **argv);

} // namespace zephctl
