// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// exit_codes.h - zephctl's exit statuses, the same for every command, and
// how a verb's return codes map onto them.
#pragma once

#include <cstdint>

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
    // The name planner found hosts that would get the same name.
    ExitCollisions = 4,
    // stop, node status: the node's state could not be read (no usable
    // node home), so the outcome is not known.
    ExitNodeUnknown = 4,
    // apply --dry-run --detailed-exitcode, node drift: the node is not as
    // the state file says; applying it would change something.
    ExitWouldChange = 5,
};

// The exit status for the library's primary return code.
ExitCode ExitCodeForPrimary(uint16_t primaryRc);

} // namespace zephctl
