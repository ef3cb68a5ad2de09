// command_words.h - the command words of a command line (start, node
// status, ...): checked before CLI11 parses it, so that an unknown one is
// named and the nearest known one suggested.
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

// Looks at the first word after the program (past the global options) and
// after each command group. "" when every command word is known; else the
// message naming the unknown word, the nearest command and the commands.
std::string CheckCommandWords(const CLI::App &app, int argc, char **argv);

// True when argv asks for JSON output (--json before any "--"): errors met
// before CLI11 has parsed the line are then reported as JSON too.
bool JsonRequested(int argc, char **argv);

} // namespace zephctl
