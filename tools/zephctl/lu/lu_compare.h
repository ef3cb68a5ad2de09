// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// lu_compare.h - the one comparison of two LU definitions: the fields in
// which the node's definition differs from the requested one, each as
// people read it. Two definitions are the same when the list is empty.
#pragma once

#include <string>
#include <vector>

#include "node/node_values.h"

namespace zephctl {

// A field that differs: the value the node holds, the value asked for.
struct FieldDifference {
    std::string field, node, requested;
};

std::vector<FieldDifference> LuDifferences(const NODE_LOCAL_LU &node,
                                           const NODE_LOCAL_LU &requested);
std::vector<FieldDifference> LuDifferences(const NodePartnerLu &node,
                                           const NodePartnerLu &requested);

// The alternate aliases of a partner definition, in their order.
std::vector<std::string> AltAliasesOf(const NodePartnerLu &lu);

} // namespace zephctl
