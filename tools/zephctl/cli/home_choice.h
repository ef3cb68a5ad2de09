// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// home_choice.h - the stand-in node home a command works on: --home, else
// the first directory along DPATH that holds QV.INI.
#pragma once

#include <string>

#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

// The home to work on: the first directory along DPATH (which main has set
// from --home) that holds QV.INI; false, and why in *why, when there is none.
bool ResolveNodeHome(const Context &ctx, NodeHome *home, std::string *why);

} // namespace zephctl
