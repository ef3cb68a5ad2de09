// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// completion_script.h - the bash completion script of zephctl, made from
// the CLI11 app itself so that it always lists the commands and options
// there are (tools/zephctl/cli/zephctl.bash-completion is its output).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace zephctl {

// The hidden command that prints the script.
inline constexpr const char *completionCommand = "__bash-completion";

std::string BashCompletionScript(const CLI::App &app);

} // namespace zephctl
