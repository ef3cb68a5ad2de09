// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// exit_codes.h - zephctl's exit statuses, the one list for every command,
// and how a verb's return codes map onto them. zephctl --help shows the
// list (ExitStatusHelp) and zephctl(1) explains it under EXIT STATUS; a
// test holds the two to this list.
#pragma once

#include <cstdint>
#include <string>

namespace zephctl {

enum ExitCode : int {
    // The verb or command did what was asked.
    ExitOk = 0,
    // The verb failed (PRC_ZEPH_FAILURE; a node code other than its
    // parameter check), or the command could not do its work (node home).
    ExitFailure = 1,
    // The command line was not understood: unknown command or option, a
    // value of the wrong form or too long for its field.
    ExitUsage = 2,
    // The library (PRC_PARAMETER_CHECK) or the node (its own parameter
    // check) refused a parameter, or the name planner was given a template
    // that is not a valid name.
    ExitParameterCheck = 3,
    // 4: what was asked could not be told or had no single answer; callers
    // rely on the value. names: hosts of the subnet would get the same
    // name. stop, node status: the node's state could not be read (no
    // usable node home), so the outcome is not known.
    ExitCollisions = 4,
    ExitNodeUnknown = 4,
    // apply --dry-run --detailed-exitcode, node drift: the node is not as
    // the state file says; applying it would change something.
    ExitWouldChange = 5,
    // node status only, as service managers read it: 0 active, 3 stopped
    // (or starting), 4 unknown.
    ExitNodeStopped = 3,
};

// The exit status for the library's primary return code.
ExitCode ExitCodeForPrimary(uint16_t primaryRc);

// One status of zephctl --help's list, and what it means.
struct ExitStatusLine {
    int status; // -1: a line that is no status of every command
    const char *meaning;
};
// The list, in the order shown.
const ExitStatusLine *ExitStatusLines(size_t *count);
// "Exit status (every command):" and its lines, as --help shows them.
std::string ExitStatusHelp();

} // namespace zephctl
