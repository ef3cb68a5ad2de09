// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_node.h - what "zephctl apply" reads of the node and the one change
// it makes without a verb (deleting a definition for --prune), in one place.
#pragma once

#include <string>

#include "tools/zephctl/node_view.h"

namespace zephctl {

// The local and partner LUs the node along DPATH holds; false and why not.
bool ReadDefinedLus(NodeLus *lus, std::string *problem);

// Deletes the local (partner false) or partner LU name; "" when done (also
// when it was not defined: *deleted false), else why not.
std::string DeleteDefinedLu(bool partner, const std::string &name, bool *deleted);

} // namespace zephctl
