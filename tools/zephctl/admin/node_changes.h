// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_changes.h - "zephctl node changes": a token that changes whenever
// the node does, so that a watcher (the web console) reads the node again
// only then. It costs a look at the node's state and a stat() of each file
// of the node home, however many LUs the node holds.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zephctl/cli/context.h"

namespace CLI {
class App;
}

namespace zephctl {

// The home tree's identity: each entry's name, inode, size, mode and
// modification time folded into one 64-bit value (FNV-1a), depth first in
// name order. Entries below maxDepth levels are not looked at.
uint64_t HomeTreeToken(const std::string &home, int maxDepth = 4);

void AddNodeChangesCommand(CLI::App *node, Context &ctx);

} // namespace zephctl
