// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// shell_quote.h - quoting a value for a POSIX shell, for the export lines
// that "node init" prints (meant for eval "$(zephctl node init DIR)").
#pragma once

#include <string>

namespace zephctl {

// The value in single quotes, every single quote in it written as '\''.
std::string ShellQuote(const std::string &value);

} // namespace zephctl
