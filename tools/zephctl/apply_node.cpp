// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's definitions for apply, through the node seam.
#include "tools/zephctl/apply_node.h"

namespace zephctl {

bool ReadDefinedLus(NodeLus *lus, std::string *problem) {
    char home[NODE_PATH_LEN];
    int rc = NodeFindHome(home, sizeof home);
    if (rc == NODE_HOME_OK) rc = ReadNodeLus(home, lus);
    if (rc == NODE_HOME_OK) return true;
    *problem = NodeResultMeaning(rc);
    return false;
}

std::string DeleteDefinedLu(bool partner, const std::string &name, bool *deleted) {
    char home[NODE_PATH_LEN];
    int done = 0;
    int rc = NodeFindHome(home, sizeof home);
    if (rc == NODE_HOME_OK)
        rc = partner ? NodeDeletePartnerLu(home, name.c_str(), &done)
                     : NodeDeleteLocalLu(home, name.c_str(), &done);
    *deleted = done != 0;
    return rc == NODE_HOME_OK ? "" : NodeResultMeaning(rc);
}

} // namespace zephctl
