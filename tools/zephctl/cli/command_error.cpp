// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Failure and warning reports.
#include "tools/zephctl/cli/command_error.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "tools/zephctl/report/json_out.h"

namespace zephctl {

int ReportError(bool json, int status, const std::string &message,
                const nlohmann::ordered_json &more) {
    // Output already buffered for stdout goes out first, so it stays ahead of the message when
    // both streams share a terminal.
    std::cout.flush();
    std::cerr << "zephctl: " << message << "\n";
    if (json) {
        nlohmann::ordered_json error = {{"message", message}, {"exit_status", status}};
        // Copied last, so a key in more that is also named "message" or "exit_status" replaces the
        // value set above.
        for (const auto &[k, v] : more.items())
            error[k] = v;
        PrintJson({{"error", error}});
    }
    return status;
}

void Warn(const std::string &message) {
    std::cerr << "zephctl: warning: " << message << "\n";
}

} // namespace zephctl
