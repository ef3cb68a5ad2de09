// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// environment_file.h - the settings of a file in systemd's EnvironmentFile
// syntax (/etc/default/zeph), read as systemd reads them for the unit, so
// that zephctl run by hand takes the node home the service takes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zephctl {

// The NAME=VALUE assignments of text: '#' and ';' lines are comments (a
// backslash at the end of a comment line continues it); blanks around the
// name and before the value go; an unquoted value loses its trailing
// blanks, and a backslash in it takes the next character as it is (at the
// line's end: the value goes on on the next line); 'single quotes' keep
// everything; in "double quotes" a backslash escapes only " \ ` $ and the
// line end. Quoted and unquoted parts next to each other join. No
// variable is expanded. A line without '=' and a name that is no valid
// variable name are passed over; a later assignment of a name wins.
std::map<std::string, std::string> ReadEnvironmentText(std::string_view text);

} // namespace zephctl
