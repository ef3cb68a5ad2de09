// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Maps a verb's primary return code onto zephctl's exit statuses. The node's
// own codes (LU verbs) map the same way: 0 is success, a parameter check is
// a parameter check, anything else is a failure.
#include "tools/zephctl/cli/exit_codes.h"

#include "api/ZEPHAPI.h"

namespace zephctl {

ExitCode ExitCodeForPrimary(uint16_t primaryRc) {
    if (primaryRc == PRC_OK) return ExitOk;
    if (primaryRc == PRC_PARAMETER_CHECK) return ExitParameterCheck;
    return ExitFailure;
}

} // namespace zephctl
