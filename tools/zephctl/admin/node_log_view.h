// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_log_view.h - "zephctl node log": the last lines of the node's log
// file and, when asked, what the node adds to it until SIGINT or SIGTERM.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace zephctl {

// The unit whose journal holds the log of a node run by systemd.
extern const char *const nodeServiceUnit;

// The last count lines of the file at path (all when count is negative),
// without their line ends. False, with why, when it cannot be read; a
// missing file is an empty log.
bool ReadLastLogLines(const std::string &path, long count, std::vector<std::string> *lines,
                      std::string *why);

// Copies what is appended to path from byte offset on to out, polling
// every pollMs, until SIGINT or SIGTERM arrives (the routine installs the
// handlers for its run). A file cut shorter or replaced is read again from
// its start. The exit status: 0 on the signal, 1 when the file cannot be
// read.
int FollowLogFile(const std::string &path, long long offset, std::ostream &out, long pollMs,
                  std::string *why);

// The size of the file at path, 0 when it is missing.
long long LogFileSize(const std::string &path);

} // namespace zephctl
