// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// unified_diff.h - a unified diff ("diff -u" form) of two texts, made in
// process (Myers' algorithm), so that showing a change runs no program.
#pragma once

#include <stdio.h>

#include <string>

namespace zephctl {

// The diff of the lines of before and after, with context lines around
// each change and the file labels on its "---" and "+++" lines; "" when
// the texts are equal. A last line without '\n' is marked as diff marks it.
std::string UnifiedDiff(const std::string &before, const std::string &after,
                        const std::string &beforeLabel, const std::string &afterLabel,
                        int context = 3);

// The same diff of two open files, read a line at a time (CR LF taken as
// '\n', as the node's reader takes it): memory for a window of lines and
// the diff itself, never the files. A change is matched within a window
// of `window` lines on each side; changes larger than that are shown as
// lines removed and added, still a correct diff. false, with why, when a
// file cannot be read. The files stay open.
bool StreamUnifiedDiff(FILE *before, FILE *after, const std::string &beforeLabel,
                       const std::string &afterLabel, std::string *diff, std::string *why,
                       int context = 3, size_t window = 256);

} // namespace zephctl
