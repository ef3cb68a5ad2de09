// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_view.h - the node as zephctl sees it, through the node seam
// (nodeview/node_queries.h) and nothing else: the home along DPATH, its
// state and its LU definitions, and the node-home commands. The Node*
// routines pass each call to the record in use; the snapshots tell what a
// verb changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nodeview/node_queries.h"

namespace zephctl {

// The seam's members, called on the record in use.
int NodeFindHome(char *home, size_t homeSize);
int NodeStatus(const char *home, NODE_STATUS *status);
int NodeListLocalLus(const char *home, std::vector<NODE_LOCAL_LU> *lus);
int NodeListPartnerLus(const char *home, std::vector<NODE_PARTNER_LU> *lus);
int NodeDroppedAltAliases(const char *home, const char *fqpluName,
                          std::vector<std::string> *dropped);
int NodeInitHome(const char *dir, const char *defaultConfigName, std::vector<std::string> *created);
int NodeReset(const char *home);
int NodeDeleteLocalLu(const char *home, const char *luName, int *deleted);
int NodeDeletePartnerLu(const char *home, const char *fqpluName, int *deleted);
const char *NodeResultMeaning(int rc);
// The node's text for a failed kernel query, or null when it has none.
const char *NodeQueryResultText(uint32_t rc);
// Where the node's log is: its file, or "" for the system journal.
// NODE_HOME_NOT_FOUND when the node keeps no log.
int NodeLogPath(const char *home, char *path, size_t size);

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
// home or its definitions cannot be read, and then *why (when given) says
// which ("the node offers no view of its state", ...).
std::optional<NodeLus> TakeLuSnapshot(std::string *why = nullptr);

// Definitions compared field by field, as the node keeps them (a partner's
// address only where both hold it).
bool SameLocalLu(const NODE_LOCAL_LU &a, const NODE_LOCAL_LU &b);
bool SamePartnerLu(const NODE_PARTNER_LU &a, const NODE_PARTNER_LU &b);
// True when the two snapshots differ in any definition.
bool LusDiffer(const NodeLus &a, const NodeLus &b);

} // namespace zephctl
