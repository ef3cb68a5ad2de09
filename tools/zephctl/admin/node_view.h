// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_view.h - the node as zephctl sees it, through the node seam
// (node/node_queries.h) and nothing else. A NodeHome is the home found
// once along DPATH; every question about that node (its state, its LUs, one
// LU by name) and the node-home commands go through it. The Node* routines
// that need no home pass each call to the record in use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "node/node_values.h"

namespace zephctl {

// The seam's members that take no node home, called on the record in use.
int NodeInitHome(const char *dir, const char *defaultConfigName, std::vector<std::string> *created);
int NodeStatus(const char *home, NODE_STATUS *status);
const char *NodeResultMeaning(int rc);
// The node's names for a pair of return codes its APPC verbs give: false
// when the node does not know the pair (or names none).
bool NodeVerbCodeText(uint16_t primaryRc, uint32_t secondaryRc, NODE_CODE_TEXT *text);
// The node's text for a failed kernel query, or null when it has none.
const char *NodeQueryResultText(uint32_t rc);
// Where the node's log is: its file, or "" for the system journal.
// NODE_HOME_NOT_FOUND when the node keeps no log.
int NodeLogPath(const char *home, char *path, size_t size);

// The LU definitions of a node home.
struct NodeLus {
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NodePartnerLu> partners;
};

// The node home along DPATH (which main has set from --home), found once.
class NodeHome {
  public:
    static NodeHome Find();

    bool Found() const { return rc_ == NODE_HOME_OK; }
    int FindResult() const { return rc_; } // NODE_HOME_* of the search
    const std::string &Path() const { return path_; }

    // Each a NODE_HOME_* code; NODE_HOME_NOT_FOUND (or the search's own
    // failure) when there is no home.
    int Status(NODE_STATUS *status) const;
    int ReadLus(NodeLus *lus) const;
    int Reset() const;
    int DroppedAltAliases(const std::string &fqpluName, std::vector<std::string> *dropped) const;
    // One LU by name, asked of the node (not a read of every LU): *found
    // false when the node holds none.
    int FindLocal(const std::string &luName, NODE_LOCAL_LU *lu, bool *found) const;
    int FindPartner(const std::string &fqpluName, NodePartnerLu *lu, bool *found) const;
    // Deletes one definition; *deleted false when there was none.
    int DeleteLu(bool partner, const std::string &name, bool *deleted) const;
    // Deletes these definitions all at once or none; *deleted the number
    // there were.
    int DeleteLus(const std::vector<std::string> &localNames,
                  const std::vector<std::string> &partnerNames, int *deleted) const;
    // The node's answer to each step, the steps before it made, nothing
    // changed: (*answers)[i] the answer for steps[i].
    int TrySteps(const std::vector<NodeLuStep> &steps,
                 std::vector<NODE_STEP_RESULT> *answers) const;
    // Whether the node runs a list of steps as one transaction; if not,
    // its tools issue them one by one.
    bool CanCommit() const;
    // The steps as one transaction of the node's: all of them made,
    // durable (NODE_HOME_OK), or none (NODE_HOME_REFUSED when the node
    // refused one, else the store's failure); an answer a step.
    int CommitSteps(const std::vector<NodeLuStep> &steps,
                    std::vector<NODE_STEP_RESULT> *answers) const;

    // An administrator's hold on the home, kept until the HomeHold ends:
    // two holders (two applies, an apply and an "lu delete") never
    // interleave. Waits up to waitMs, then NODE_HOME_BUSY.
    class Hold;
    int TakeHold(int waitMs, Hold *hold) const;

  private:
    int rc_ = NODE_HOME_NOT_FOUND;
    std::string path_;
};

class NodeHome::Hold {
  public:
    Hold() = default;
    ~Hold() { Release(); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    void Release();

  private:
    friend class NodeHome;
    void *token_ = nullptr;
};

// How long a command waits for another holder of the node home: an apply
// of a large file takes minutes.
constexpr int holdWaitMs = 300000;

struct NodeView {
    bool found = false;    // a node home along DPATH whose state could be read
    std::string problem;   // why not, in a few words
    int rc = NODE_HOME_OK; // the seam's result when not found
    NODE_STATUS status{};
    // Starting or active: a node process lives.
    bool Running() const { return found && status.phase != NODE_PHASE_STOPPED; }
};

NodeView LookAtNode();

} // namespace zephctl
