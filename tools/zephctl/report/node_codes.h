// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_codes.h - names of the codes that the node's APPC entry reports for
// the definition verbs, as the node names them through its view.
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

// The node's names for the pair: false when the node does not know it.
bool FindNodeCode(uint16_t primaryRc, uint32_t secondaryRc, NodeCode *code);

} // namespace zephctl
