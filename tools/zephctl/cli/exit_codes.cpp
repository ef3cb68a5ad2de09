// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Maps a verb's primary return code onto zephctl's exit statuses. The node's
// own codes (LU verbs) map the same way: 0 is success, a parameter check is
// a parameter check, anything else is a failure.
#include "tools/zephctl/cli/exit_codes.h"

#include "api/ZEPHAPI.h"

namespace zephctl {

namespace {

const ExitStatusLine lines[] = {
    {ExitOk, "success"},
    {ExitFailure,
     "failure: the verb failed (PRC_ZEPH_FAILURE or a node code) or the command could not work"},
    {ExitUsage, "invalid invocation: unknown command or option, a malformed or too long value"},
    {ExitParameterCheck, "parameter check: the library or the node refused a parameter, or a "
                         "template is no valid name"},
    {ExitCollisions, "names: hosts of the subnet would get the same name; stop: the node's "
                     "state could not be\n     read (no usable node home), so whether it "
                     "stopped is not known"},
    {ExitWouldChange, "apply --dry-run --detailed-exitcode, node drift: the node differs from the "
                      "state file"},
    {-1, "fleet agreement: 0 the names agree, 1 they do not (the report names each disagreement)"},
    {-1, "node status only: 0 active, 3 stopped or starting, 4 no usable node home"},
};

} // namespace

ExitCode ExitCodeForPrimary(uint16_t primaryRc) {
    if (primaryRc == PRC_OK) return ExitOk;
    if (primaryRc == PRC_PARAMETER_CHECK) return ExitParameterCheck;
    return ExitFailure;
}

const ExitStatusLine *ExitStatusLines(size_t *count) {
    *count = sizeof lines / sizeof lines[0];
    return lines;
}

std::string ExitStatusHelp() {
    std::string text = "Exit status (every command):";
    for (const ExitStatusLine &l : lines)
        text += l.status < 0 ? std::string("\n  ") + l.meaning
                             : "\n  " + std::to_string(l.status) + "  " + l.meaning;
    return text;
}

} // namespace zephctl
