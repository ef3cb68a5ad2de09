// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// metrics.h - the node's state in the Prometheus text format, for the
// monitoring an operator runs: "zephctl node metrics", and the file that
// the drift check leaves for prometheus-node-exporter's textfile collector.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace zephctl {

struct Context;
class NodeHome;

// The metrics of the node in home; false, and why in *why, when its state
// cannot be read.
bool NodeMetricsText(const NodeHome &home, std::string *text, std::string *why);

// Writes them whole into dir/zeph.prom (a reader sees the old file or the
// new one); false, and why in *why, when they cannot be.
bool WriteMetricsFile(const NodeHome &home, const std::string &dir, std::string *why);

// node metrics
void AddNodeMetricsCommand(CLI::App *node, Context &ctx);

} // namespace zephctl
