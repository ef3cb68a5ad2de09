// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// program_lookup.h - the program the library's program start would run
// (asked of the library through the door), and, when there is none, why:
// the files of that name along PATH that cannot be run.
#pragma once

#include <string>

namespace zephctl {

struct ProgramLookup {
    std::string path;    // the first executable regular file along PATH; "" none
    std::string refused; // when none: the first file of that name met that cannot
                         // be run, "FILE: reason"; "" when there was none
    std::string problem; // when none: why ("not executable: ...", "not found along PATH=...")
};

ProgramLookup FindProgram(const std::string &name);

} // namespace zephctl
