// home_choice.h - the stand-in node home a command works on: --home, else
// the first directory along DPATH that holds QV.INI.
#pragma once

#include <string>

#include "tools/zephctl/context.h"

namespace zephctl {

// Makes --home the node home of the library and of the node for this
// process (DPATH), before any lookup.
void ApplyHomeOption(const Context &ctx);

// The home to work on (--home applied first): the first directory along
// DPATH that holds QV.INI; false, and why in *why, when there is none.
bool ResolveNodeHome(const Context &ctx, std::string *home, std::string *why);

} // namespace zephctl
