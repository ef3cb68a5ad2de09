// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_check.h - the checks of everything START_ZEPH needs from the host:
// the profile along DPATH, the configuration directory it names, the
// node's default configuration and its response file, the node's programs
// along PATH and a host address that wildcards can be filled from. Each
// check looks the way the library itself looks (its own profile lookup,
// path search, response-file reader and resolver), and acts on nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephctl {

struct NodeCheck {
    std::string what;    // the check, e.g. "QVCONFIGPATH is a writable directory"
    bool ok = false;     // passed
    std::string subject; // the file, directory, program or name involved
    std::string reason;  // why it failed (the system's reason where there is one); "" when ok
};

// Runs every check, in the order START_ZEPH meets what they check. A check
// whose input an earlier one could not give still appears, failed, with
// the reason that it could not be made.
std::vector<NodeCheck> RunNodeChecks();

// Why the library's profile lookup of QVCONFIGPATH gave no directory (an
// INI_* code other than INI_OK), in a few words.
std::string DescribeIniResult(uint32_t rc);

} // namespace zephctl
