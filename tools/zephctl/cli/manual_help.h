// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// manual_help.h - each command's help text, the first paragraph of its
// section of the manual page zephctl(1), taken from the page at build time
// (tools/manual_help): the help and the manual say it in the same words.
#pragma once

#include <string>

namespace zephctl {

// The text of the manual's section SECTION ("start", "node init"), plain
// and wrapped; nullptr when the page has none.
const char *ManualHelp(const std::string &section);

} // namespace zephctl
