// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node home a command works on.
#include "tools/zephctl/cli/home_choice.h"

#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

bool ResolveNodeHome(const Context &ctx, NodeHome *home, std::string *why) {
    *home = NodeHome::Find();
    const int rc = home->FindResult();
    if (rc == NODE_HOME_OK) return true;
    if (rc == NODE_HOME_NO_VIEW)
        *why = NodeResultMeaning(rc);
    else if (rc == NODE_HOME_BAD_ARGUMENT)
        *why = "a DPATH entry is too long to be searched for QV.INI; the node and the library "
               "stop there rather than take a later entry's home";
    else if (!ctx.home.empty())
        *why = "no node home in '" + Printable(ctx.home) +
               "' (it holds no QV.INI); create one with 'zephctl node init DIR'";
    else
        *why = "no node home along DPATH (no directory of it holds QV.INI); give --home DIR "
               "or set DPATH as 'zephctl node init' prints it";
    return false;
}

} // namespace zephctl
