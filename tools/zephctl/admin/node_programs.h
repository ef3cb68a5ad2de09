// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_programs.h - where the stand-in node's programs (QVSETUP.EXE,
// QVSTART, QVSTOP) are, for the PATH setting that "node init" prints.
#pragma once

#include <string>

namespace zephctl {

// zephctl's own directory when the programs stand beside it (the build
// tree's bin/), else the first directory along PATH that holds them, else
// the installed programs' directory (ZEPH_NODE_PROGRAM_DIR, e.g.
// /usr/libexec/zeph-standin); empty when none does.
std::string FindNodeProgramDir();

// Installed, the programs are off the general PATH; the library runs them
// along PATH. When PATH lacks any of them, the installed directory is put
// at the end of zephctl's own PATH, which the library and the programs it
// starts inherit: a program PATH holds is still the one run.
void PutInstalledNodeProgramsOnPath();

} // namespace zephctl
