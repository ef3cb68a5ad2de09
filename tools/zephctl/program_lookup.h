// program_lookup.h - finding a program along PATH as the library's process
// services do (base/path_list.h: empty entries name no directory), to name
// why it could not be run.
#pragma once

#include <string>

namespace zephctl {

struct ProgramLookup {
    std::string path;    // the first executable along PATH; "" none
    std::string problem; // when none: why ("not found along PATH=...", ...)
};

ProgramLookup FindProgram(const std::string &name);

} // namespace zephctl
