// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// unified_diff.h - a unified diff ("diff -u" form) of two texts, made in
// process (Myers' algorithm), so that showing a change runs no program.
#pragma once

#include <string>

namespace zephctl {

// The diff of the lines of before and after, with context lines around
// each change and the file labels on its "---" and "+++" lines; "" when
// the texts are equal. A last line without '\n' is marked as diff marks it.
std::string UnifiedDiff(const std::string &before, const std::string &after,
                        const std::string &beforeLabel, const std::string &afterLabel,
                        int context = 3);

} // namespace zephctl
