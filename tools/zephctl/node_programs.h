// node_programs.h - where the stand-in node's programs (QVSETUP.EXE,
// QVSTART, QVSTOP) are, for the PATH setting that "node init" prints.
#pragma once

#include <string>

namespace zephctl {

// zephctl's own directory when the programs stand beside it (the build
// tree's bin/ and the installed bin/ both have them), else the first
// directory along PATH that holds them; empty when none does.
std::string FindNodeProgramDir();

} // namespace zephctl
