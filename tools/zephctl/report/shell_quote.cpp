// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Single-quote shell quoting: inside single quotes nothing is special, so
// only the single quote itself needs care.
#include "tools/zephctl/report/shell_quote.h"

namespace zephctl {

std::string ShellQuote(const std::string &value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace zephctl
