// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// command_error.h - how a command reports that it could not do its work:
// "zephctl: MESSAGE" on stderr and, with --json, also the one JSON object
// {"error": {"message", "exit_status"}} on stdout, with that exit status.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zephctl {

// Thrown by a command (or a helper deep inside one) that cannot go on;
// main reports it with ReportError and exits with status.
struct CommandError {
    int status;
    std::string message;
};

// Reports the failure as described above and returns status. more's keys
// (a verb's "cause" and "events") join the error object.
int ReportError(bool json, int status, const std::string &message,
                const nlohmann::ordered_json &more = nlohmann::ordered_json::object());

// Prints a warning on stderr ("zephctl: warning: ..."); stdout stays as it is.
void Warn(const std::string &message);

} // namespace zephctl
