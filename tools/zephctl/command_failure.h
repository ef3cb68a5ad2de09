// command_failure.h - how a command that cannot do its work says so: a
// line on stderr, or with --json the one JSON object on stdout, carrying
// the same exit status.
#pragma once

#include <string>

namespace zephctl {

// Prints "zephctl: message" on stderr, or {"error": {"message",
// "exit_status"}} on stdout when json; returns exitStatus.
int ReportFailure(bool json, int exitStatus, const std::string &message);

} // namespace zephctl
