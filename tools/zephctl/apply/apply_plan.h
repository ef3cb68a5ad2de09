// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_plan.h - what "zephctl apply" would do with each LU of a state
// file: the block completed as the verb completes it (wildcards filled,
// alias defaulted), compared with the node's definition of that name, and
// the steps put in an order the node accepts, which the node then tries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/zephctl/apply/apply_state.h"
#include "tools/zephctl/lu/lu_compare.h"
#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

enum class ItemAction : uint8_t { Create, Unchanged, Differs };

// What few items have: kept apart, so that the others do not pay for it.
struct ItemDetail {
    // A partner's block as the verb completes it, when that changed its
    // address fields (else the item's block shows them).
    std::vector<unsigned char> completed;
    std::vector<FieldDifference> differences; // Differs: the node's value, the file's
    std::vector<std::string> dropped;         // alternate aliases the node's definition loses
};

// Kept for every LU of a file at once: some 160 bytes each.
struct ItemPlan {
    const ApplyItem *item = nullptr;
    uint16_t completionPrc = 0; // the library's codes for the completion
    bool partner = false;
    // Differs: the node's definition is deleted before the file's is made
    // (its alias changes, or another item takes one of its aliases).
    bool deleteFirst = false;
    uint32_t completionSrc = 0;
    ItemAction action = ItemAction::Create;
    int nodeAnswer = NODE_HOME_OK; // the node's answer to the item's steps in the trial
    NODE_LOCAL_LU local{};         // the definition the completed block makes
    NodePartnerLu partnerLu{};
    std::unique_ptr<ItemDetail> detail; // when any of it is not empty
    const char *Name() const { return partner ? partnerLu.fqplu_name : local.lu_name; }
    const char *Alias() const { return partner ? partnerLu.plu_alias : local.lu_alias; }
    const std::vector<unsigned char> &CompletedBlock() const;
    const std::vector<FieldDifference> &Differences() const;
    const std::vector<std::string> &Dropped() const;
    ItemDetail &Detail(); // made when first asked
};

// A definition the node holds and the file does not.
struct PruneItem {
    bool partner = false;
    std::string name;
    bool frees = false; // an item takes its alias: deleted before the definitions
};

// Completes every LU of the state. A name the library refuses, a name or an
// alias given twice (after completion) and a node request the library
// refuses are problems of the file; other refusals (no address, say) stay in
// the plan.
std::vector<ItemPlan> CompleteItems(const ApplyState &state, std::vector<ApplyProblem> *problems);
void CheckNodeRequest(const ApplyState &state, std::vector<ApplyProblem> *problems);

// The completion succeeded: the verb would be issued with this block.
bool Completed(const ItemPlan &p);
// A partner's address fields, which the report shows.
bool IsAddressField(const FieldInfo &f);

// The completion's codes described.
CodeDescription CompletionCodes(const ItemPlan &p);
// The item changes the node: it is defined (after its delete).
bool Defines(const ItemPlan &p);

struct LuPlan {
    std::vector<ItemPlan> items;
    bool prune = false;            // --prune, and it may run
    std::string pruneSkipped;      // why not, when --prune was asked
    std::vector<PruneItem> pruned; // with prune: the node's definitions the file lacks
};

// Each item's action against the node's definitions, read once; which
// definitions must be deleted first so that names and aliases that move are
// freed before they are taken; with prune, the definitions to prune.
void DecideActions(const NodeLus &now, bool prune, LuPlan *plan);

// Asks the node whether it accepts the plan's steps, in order: first the
// deletes (items deleted first, prunes that free an alias), then the
// definitions, then the other prunes. An item the node refuses gets its
// answer and no step; the others are asked again without it, and prune
// does not run. A NODE_HOME_* code: NODE_HOME_OK when the node answered.
int TryPlan(const NodeHome &home, LuPlan *plan);

// Whose a step is: an item's (its delete first, or its definition) or a
// prune's, by its index in the plan.
struct StepOwner {
    bool prune = false;
    size_t index = 0;
};
// The plan's changes once tried, as the node's steps in TryPlan's order:
// the items that the node accepted and change it, with prune the
// definitions to prune. owners[i] is steps[i]'s.
void ChangeSteps(const LuPlan &plan, std::vector<NodeLuStep> *steps,
                 std::vector<StepOwner> *owners);

} // namespace zephctl
