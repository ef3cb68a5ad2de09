// node_view.h - the node as zephctl sees it through the stand-in node's
// own routines (node_home.h): the home along DPATH, its state and its LU
// definitions. Used to tell what a verb changed, never to act.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/node_home.h"

namespace zephctl {

struct NodeView {
    bool found = false;  // a node home along DPATH whose state could be read
    std::string problem; // why not, in a few words
    NODE_STATUS status{};
    // Starting or active: a node process lives.
    bool Running() const { return found && status.phase != NODE_PHASE_STOPPED; }
};

NodeView LookAtNode();

// The LU definitions of a node home.
struct NodeLus {
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NODE_PARTNER_LU> partners;
};

// Both lists of the home; a NODE_HOME_* code.
int ReadNodeLus(const std::string &home, NodeLus *lus);

// The LU definitions of the node home along DPATH; none when there is no
// home or its definitions cannot be read.
std::optional<NodeLus> TakeLuSnapshot();

// Definitions compared field by field, as the node keeps them.
bool SameLocalLu(const NODE_LOCAL_LU &a, const NODE_LOCAL_LU &b);
bool SamePartnerLu(const NODE_PARTNER_LU &a, const NODE_PARTNER_LU &b);
// True when the two snapshots differ in any definition.
bool LusDiffer(const NodeLus &a, const NodeLus &b);

} // namespace zephctl
