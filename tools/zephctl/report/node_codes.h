// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_codes.h - names of the codes that the node's APPC entry reports for
// the definition verbs, as its header APPCCFG.h declares them.
#pragma once

#include <cstdint>

#include "tools/zephctl/cli/exit_codes.h"

namespace zephctl {

struct NodeCode {
    uint16_t primary;
    uint32_t secondary;
    const char *primaryName;
    const char *secondaryName;
    const char *meaning;
    ExitCode exitCode;
};

// The node's code for the pair, or null when zephctl does not know it.
const NodeCode *FindNodeCode(uint16_t primaryRc, uint32_t secondaryRc);

} // namespace zephctl
