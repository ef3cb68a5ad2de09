// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's definitions for apply, through the node home's routines.
#include "tools/zephctl/apply_node.h"

#include "standin/node_home.h"

namespace zephctl {

bool ReadDefinedLus(NodeLus *lus, std::string *problem) {
    char home[NODE_PATH_LEN];
    int rc = FindNodeHome(home, sizeof home);
    if (rc == NODE_HOME_OK) rc = ReadNodeLus(home, lus);
    if (rc == NODE_HOME_OK) return true;
    *problem = DescribeNodeHomeResult(rc);
    return false;
}

std::string DeleteDefinedLu(bool partner, const std::string &name, bool *deleted) {
    char home[NODE_PATH_LEN];
    int done = 0;
    int rc = FindNodeHome(home, sizeof home);
    if (rc == NODE_HOME_OK)
        rc = partner ? DeletePartnerLu(home, name.c_str(), &done)
                     : DeleteLocalLu(home, name.c_str(), &done);
    *deleted = done != 0;
    return rc == NODE_HOME_OK ? "" : DescribeNodeHomeResult(rc);
}

} // namespace zephctl
