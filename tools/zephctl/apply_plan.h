// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_plan.h - what "zephctl apply" would do with each LU of a state
// file: the block completed as the verb completes it (wildcards filled,
// alias defaulted), then compared with the node's definition of that name.
#pragma once

#include <string>
#include <vector>

#include "tools/zephctl/apply_state.h"
#include "tools/zephctl/lu_compare.h"
#include "tools/zephctl/node_view.h"

namespace zephctl {

enum class ItemAction { Create, Unchanged, Differs };

struct ItemPlan {
    const ApplyItem *item = nullptr;
    bool partner = false;
    VerbResult completion;                // the library's codes for the completion
    std::vector<unsigned char> completed; // the block as the verb completes it
    std::string name, alias;              // completed
    ItemAction action = ItemAction::Create;
    std::vector<FieldDifference> differences; // Differs: the node's value, the file's
};

// A definition the node holds and the file does not.
struct PruneItem {
    bool partner = false;
    std::string name;
};

// Completes every LU of the state. A name the library refuses, a name given
// twice (after completion) and a node request the library refuses are
// problems of the file; other refusals (no address, say) stay in the plan.
std::vector<ItemPlan> CompleteItems(const ApplyState &state, std::vector<ApplyProblem> *problems);
void CheckNodeRequest(const ApplyState &state, std::vector<ApplyProblem> *problems);

// Each plan's action against the node's definitions (now null: none could
// be read, so each would be defined).
void DecideActions(const NodeLus *now, std::vector<ItemPlan> *plans);

// The node's definitions that no plan names.
std::vector<PruneItem> PlanPrune(const NodeLus &now, const std::vector<ItemPlan> &plans);

// The completion succeeded: the verb would be issued with this block.
bool Completed(const ItemPlan &p);

} // namespace zephctl
