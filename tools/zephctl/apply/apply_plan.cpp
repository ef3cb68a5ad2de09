// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Completing and comparing the LUs of a state file.
#include "tools/zephctl/apply/apply_plan.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/lu/lu_dry_run.h"
#include "tools/zephctl/start/start_plan.h"

namespace zephctl {

namespace {

// The library's refusal of a name, as the file's problem at the name's key.
void NameProblem(const ApplyState &state, const ApplyItem &item, const char *key,
                 const VerbResult &r, std::vector<ApplyProblem> *problems) {
    problems->push_back(
        {state.file, item.LineOf(key), item.Where() + "." + key,
         "refused by the library (" + CodePairName(r.codes) + "): " + r.codes.meaning});
}

// Both blocks must share one layout and reach past every address field, since the bytes are
// compared at f.offset for f.width. Other fields that the completion filled in do not count here.
bool AddressChanged(const std::vector<FieldInfo> &fields, const std::vector<unsigned char> &given,
                    const std::vector<unsigned char> &completed) {
    for (const FieldInfo &f : fields)
        if (IsAddressField(f) &&
            memcmp(given.data() + f.offset, completed.data() + f.offset, f.width) != 0)
            return true;
    return false;
}

} // namespace

// An item without detail answers with one shared empty vector, so callers need no null test. It is
// static because a reference is returned: a plain local would be gone by the time the caller read
// it.
const std::vector<unsigned char> &ItemPlan::CompletedBlock() const {
    static const std::vector<unsigned char> none;
    return detail ? detail->completed : none;
}

const std::vector<FieldDifference> &ItemPlan::Differences() const {
    static const std::vector<FieldDifference> none;
    return detail ? detail->differences : none;
}

const std::vector<std::string> &ItemPlan::Dropped() const {
    static const std::vector<std::string> none;
    return detail ? detail->dropped : none;
}

// Allocates on first use, so an item with nothing to report carries no detail. Call it to write;
// the accessors above read without allocating.
ItemDetail &ItemPlan::Detail() {
    if (!detail) detail = std::make_unique<ItemDetail>();
    return *detail;
}

bool IsAddressField(const FieldInfo &f) {
    return f.name == "partner_hostname" || f.name == "partner_ip_addr";
}

bool Completed(const ItemPlan &p) {
    return p.completionPrc == PRC_OK;
}

// The plan keeps just the two return codes, so the opcode is read again from the item's own block,
// which must hold at least a ZEPH_HDR. The block stays in a local because h points into it.
CodeDescription CompletionCodes(const ItemPlan &p) {
    const std::vector<unsigned char> block = p.item->Block();
    const auto *h = reinterpret_cast<const ZEPH_HDR *>(block.data());
    return DescribeVerbCodes(h->opcode, p.completionPrc, p.completionSrc);
}

// The result depends on the order of calls: CompleteItems sets the completion codes, DecideActions
// the action and TryPlan the node's answer. An item that fails one of the three tests gets no step
// from ChangeSteps.
bool Defines(const ItemPlan &p) {
    return Completed(p) && p.action != ItemAction::Unchanged && p.nodeAnswer == NODE_HOME_OK;
}

// Plans come out in file order, locals before partners, one for each item even when it has a
// problem. Each plan points at its ApplyItem inside state, so state must outlive the plans and its
// item lists must not be reallocated.
std::vector<ItemPlan> CompleteItems(const ApplyState &state, std::vector<ApplyProblem> *problems) {
    std::vector<ItemPlan> plans;
    plans.reserve(state.locals.size() + state.partners.size());
    for (int partner = 0; partner < 2; partner++) {
        // One name, and one alias (a partner's alternate aliases included),
        // for one item of a kind: the node holds each once.
        std::unordered_map<std::string, const ApplyItem *> names, aliases;
        for (const ApplyItem &item : partner ? state.partners : state.locals) {
            ItemPlan p;
            p.item = &item;
            p.partner = partner;
            const std::vector<unsigned char> given = item.Block();
            // The completion writes into this copy in place. The given bytes stay untouched for
            // the address comparison and as the "before" block of the verb result.
            std::vector<unsigned char> completed = given;
            const char *key = partner ? "fqplu_name" : "lu_name";
            std::vector<std::pair<std::string, const char *>> taken; // alias, its key
            if (partner) {
                auto *b = reinterpret_cast<DEFINE_PARTNER_LU *>(completed.data());
                CompletePartnerLuBlock(b);
                p.partnerLu = PartnerLuOfBlock(b);
                taken.push_back({p.Alias(), "plu_alias"});
                // An alternate alias equal to the main one is left out. One repeated within the
                // list gets through, but the owner test below then finds this same item and
                // reports nothing.
                for (const std::string &a : p.partnerLu.alt_aliases)
                    if (!a.empty() && a != p.Alias()) taken.push_back({a, "alt_aliases"});
            } else {
                auto *b = reinterpret_cast<DEFINE_LOCAL_LU_ZEPH *>(completed.data());
                CompleteLocalLuBlock(b);
                p.local = LocalLuOfBlock(*b);
                taken.push_back({p.Alias(), "lu_alias"});
            }
            VerbResult completion;
            completion.before = given;
            // The codes have to be read before the block is moved into the detail further down,
            // which leaves completed without its bytes.
            ReadVerbCodes(completed, &completion);
            p.completionPrc = completion.primaryRc;
            p.completionSrc = completion.secondaryRc;
            // The report shows a partner's address fields from the completed
            // block; kept only when the completion changed them.
            if (partner && AddressChanged(*item.fields, given, completed))
                p.Detail().completed = std::move(completed);
            // Only a parameter check is laid to the file at this point. Any other failure adds no
            // problem and skips the duplicate checks; its codes stay in the plan, where
            // CompletionCodes can describe them.
            if (completion.primaryRc == PRC_PARAMETER_CHECK) {
                NameProblem(state, item, key, completion, problems);
            } else if (Completed(p)) {
                auto [it, fresh] = names.emplace(p.Name(), &item);
                if (!fresh)
                    problems->push_back({state.file, item.LineOf(key), item.Where() + "." + key,
                                         "duplicate LU: " + Printable(p.Name()) + " is also " +
                                             it->second->Where() + " (line " +
                                             std::to_string(it->second->LineOf(key)) + ")"});
                // Runs for an item with a duplicate name as well, so two items sharing both name
                // and alias give two problems, one at each key.
                for (const auto &[alias, aliasKey] : taken) {
                    if (alias.empty()) continue;
                    auto [at, free] = aliases.emplace(alias, &item);
                    if (!free && at->second != &item)
                        problems->push_back(
                            {state.file, item.LineOf(aliasKey), item.Where() + "." + aliasKey,
                             "duplicate alias: " + Printable(alias) + " is also an alias of " +
                                 at->second->Where() + " (line " +
                                 std::to_string(at->second->line) + ")"});
                }
            }
            plans.push_back(std::move(p));
        }
    }
    return plans;
}

void CheckNodeRequest(const ApplyState &state, std::vector<ApplyProblem> *problems) {
    if (!state.hasNode) return;
    START_ZEPH request;
    memcpy(&request, state.node.Block().data(), sizeof request);
    const START_ZEPH copy = CompletedRequest(request);
    // Other primary codes pass without a problem here; a refused parameter is the one outcome
    // reported as a fault of the file.
    if (copy.primary_rc != PRC_PARAMETER_CHECK) return;
    // ReadVerbCodes takes bytes rather than a struct, so the completed request goes back into a
    // vector.
    std::vector<unsigned char> after(sizeof copy);
    memcpy(after.data(), &copy, sizeof copy);
    VerbResult r;
    r.before = state.node.Block();
    ReadVerbCodes(after, &r);
    NameProblem(state, state.node, "fqcp_name", r, problems);
}

namespace {

// The aliases a definition takes: a partner's alternate aliases too.
std::vector<std::string> AliasesOf(const ItemPlan &p) {
    // The main alias goes in even when empty. That does no harm in DecideActions, whose alias maps
    // leave empty aliases out, so the lookup finds no owner.
    std::vector<std::string> out{p.Alias()};
    if (p.partner)
        for (const std::string &a : p.partnerLu.alt_aliases)
            if (!a.empty()) out.push_back(a);
    return out;
}

// Lists what the node has and the file does not ask for, in the node's order: node A, B, C against
// requested B gives A, C.
std::vector<std::string> Dropped(const NodePartnerLu &node, const NodePartnerLu &requested) {
    std::unordered_set<std::string> kept(requested.alt_aliases.begin(),
                                         requested.alt_aliases.end());
    std::vector<std::string> out;
    for (const std::string &a : node.alt_aliases)
        if (!kept.count(a)) out.push_back(a);
    return out;
}

} // namespace

// Works in four stages: index the node's LUs, compare each completed item with its namesake, list
// the LUs to prune, then settle aliases that change hands. The last stage needs every action and
// prune entry in place, because an alias may belong to an item further down the file.
void DecideActions(const NodeLus &now, bool prune, LuPlan *plan) {
    // Each lookup built once: the node's LUs by name, and by alias. The
    // keys are views of the names in now and in the plan, which stay put
    // while the maps live: no name is copied.
    using Name = std::string_view;
    std::unordered_map<Name, const NODE_LOCAL_LU *> locals(now.locals.size());
    std::unordered_map<Name, const NodePartnerLu *> partners(now.partners.size());
    std::unordered_map<Name, Name> aliasOwner[2] = {
        std::unordered_map<Name, Name>(now.locals.size()),
        std::unordered_map<Name, Name>(now.partners.size())};
    for (const NODE_LOCAL_LU &d : now.locals) {
        locals.emplace(d.lu_name, &d);
        if (d.lu_alias[0]) aliasOwner[0].emplace(d.lu_alias, d.lu_name);
    }
    for (const NodePartnerLu &d : now.partners) {
        partners.emplace(d.fqplu_name, &d);
        if (d.plu_alias[0]) aliasOwner[1].emplace(d.plu_alias, d.fqplu_name);
        for (const std::string &a : d.alt_aliases)
            if (!a.empty()) aliasOwner[1].emplace(a, d.fqplu_name);
    }

    size_t itemPartners = 0;
    for (const ItemPlan &p : plan->items)
        itemPartners += p.partner;
    std::unordered_map<Name, ItemPlan *> named[2] = {
        std::unordered_map<Name, ItemPlan *>(plan->items.size() - itemPartners),
        std::unordered_map<Name, ItemPlan *>(itemPartners)};
    for (ItemPlan &p : plan->items) {
        // Create stands unless a namesake is found on the node; the early continues below rely on
        // it.
        p.action = ItemAction::Create;
        if (p.detail) {
            p.detail->differences.clear();
            p.detail->dropped.clear();
        }
        if (!Completed(p)) continue;
        std::vector<FieldDifference> differences;
        std::vector<std::string> dropped;
        // Holds pointers into plan->items, so that vector must not grow while the map is in use.
        named[p.partner].emplace(p.Name(), &p);
        if (p.partner) {
            auto it = partners.find(p.Name());
            if (it == partners.end()) continue;
            differences = LuDifferences(*it->second, p.partnerLu);
            dropped = Dropped(*it->second, p.partnerLu);
            // A changed main alias is carried out as delete and then define. If the node has PAYA
            // and the file PAYB, the item gets two steps; with equal aliases it is defined over
            // the existing LU.
            p.deleteFirst = strcmp(it->second->plu_alias, p.partnerLu.plu_alias) != 0;
        } else {
            auto it = locals.find(p.Name());
            if (it == locals.end()) continue;
            differences = LuDifferences(*it->second, p.local);
            p.deleteFirst = strcmp(it->second->lu_alias, p.local.lu_alias) != 0;
        }
        // Only the differences decide the action. Dropped aliases are recorded for the item but do
        // not by themselves turn Unchanged into Differs.
        p.action = differences.empty() ? ItemAction::Unchanged : ItemAction::Differs;
        if (!differences.empty()) p.Detail().differences = std::move(differences);
        if (!dropped.empty()) p.Detail().dropped = std::move(dropped);
    }
    // "= {}" would keep the buckets.
    decltype(locals)().swap(locals);
    decltype(partners)().swap(partners);

    plan->prune = prune;
    // Keeps positions rather than pointers, because plan->pruned may reallocate as it grows.
    std::unordered_map<Name, size_t> prunedAt[2];
    if (prune) {
        for (const NODE_LOCAL_LU &d : now.locals)
            if (!named[0].count(d.lu_name)) {
                // The size is taken before the push_back, so it is the index of the entry about to
                // be added.
                prunedAt[0].emplace(d.lu_name, plan->pruned.size());
                plan->pruned.push_back({false, d.lu_name, false});
            }
        for (const NodePartnerLu &d : now.partners)
            if (!named[1].count(d.fqplu_name)) {
                prunedAt[1].emplace(d.fqplu_name, plan->pruned.size());
                plan->pruned.push_back({true, d.fqplu_name, false});
            }
    }

    // An alias an item takes that the node gives another LU is freed first:
    // that LU's redefinition deletes it before, or its prune does.
    for (const ItemPlan &p : plan->items) {
        // An unchanged item sends no definition, so it takes no alias from anyone.
        if (!Completed(p) || p.action == ItemAction::Unchanged) continue;
        for (const std::string &alias : AliasesOf(p)) {
            auto owner = aliasOwner[p.partner].find(Name(alias));
            // Nothing to free when the alias has no owner on the node or already belongs to this
            // item's LU.
            if (owner == aliasOwner[p.partner].end() || owner->second == p.Name()) continue;
            auto other = named[p.partner].find(owner->second);
            if (other != named[p.partner].end()) {
                // Example: the node gives alias X to LU A, and the file gives X to B and Y to A. A
                // differs, so it is marked for deletion first, and X is free before B is defined.
                // An owner that is Unchanged has no redefinition to hang a delete on.
                if (other->second->action == ItemAction::Differs) other->second->deleteFirst = true;
                continue;
            }
            // Without prune this map is empty, and the alias stays with its present LU.
            auto victim = prunedAt[p.partner].find(owner->second);
            if (victim != prunedAt[p.partner].end()) plan->pruned[victim->second].frees = true;
        }
    }
}

namespace {

// Who a step is for: an item (index into the items), or a prune.
// A completed name into the seam's record (it fits: the library checked it).
void PutName(char *dst, size_t size, const std::string &name) {
    // snprintf terminates the field and cuts a name that is too long instead of running past its
    // end.
    snprintf(dst, size, "%s", name.c_str());
}

// steps and owners grow together: owners[i] tells whom steps[i] is for, and TryPlan uses that to
// match answers to items.
void AddDelete(bool partner, const std::string &name, StepOwner owner,
               std::vector<NodeLuStep> *steps, std::vector<StepOwner> *owners) {
    NodeLuStep s{};
    s.action = partner ? NODE_STEP_DELETE_PARTNER : NODE_STEP_DELETE_LOCAL;
    if (partner)
        PutName(s.partner.fqplu_name, sizeof s.partner.fqplu_name, name);
    else
        PutName(s.local.lu_name, sizeof s.local.lu_name, name);
    steps->push_back(std::move(s));
    owners->push_back(owner);
}

// Emits four groups in order: deletes of items, prunes that free an alias, definitions, remaining
// prunes. All freeing comes before the first definition, since one item may need an alias another
// gives up. With A deleted first, B new, C a freeing prune and D a plain one: delete A, delete C,
// define A, define B, delete D. active needs one entry per item.
void BuildSteps(const LuPlan &plan, const std::vector<bool> &active, bool withPrune,
                std::vector<NodeLuStep> *steps, std::vector<StepOwner> *owners) {
    steps->clear();
    owners->clear();
    // Room for every step at once: a step is over a hundred bytes, and a
    // first run has one for every LU of the file.
    size_t count = withPrune ? plan.pruned.size() : 0;
    // deleteFirst counts as 0 or 1, so an active item reserves one or two steps.
    for (size_t i = 0; i < plan.items.size(); i++)
        if (active[i]) count += 1 + plan.items[i].deleteFirst;
    steps->reserve(count);
    owners->reserve(count);
    for (size_t i = 0; i < plan.items.size(); i++)
        if (active[i] && plan.items[i].deleteFirst)
            AddDelete(plan.items[i].partner, plan.items[i].Name(), {false, i}, steps, owners);
    if (withPrune)
        for (size_t i = 0; i < plan.pruned.size(); i++)
            if (plan.pruned[i].frees)
                AddDelete(plan.pruned[i].partner, plan.pruned[i].name, {true, i}, steps, owners);
    for (size_t i = 0; i < plan.items.size(); i++) {
        if (!active[i]) continue;
        const ItemPlan &p = plan.items[i];
        NodeLuStep s{};
        s.action = p.partner ? NODE_STEP_DEFINE_PARTNER : NODE_STEP_DEFINE_LOCAL;
        s.local = p.local;
        s.partner = p.partnerLu;
        steps->push_back(std::move(s));
        owners->push_back({false, i});
    }
    if (withPrune)
        for (size_t i = 0; i < plan.pruned.size(); i++)
            if (!plan.pruned[i].frees)
                AddDelete(plan.pruned[i].partner, plan.pruned[i].name, {true, i}, steps, owners);
}

} // namespace

// Meant for a plan that TryPlan has been through: refused items are left out by Defines, and
// plan.prune may have been turned off there.
void ChangeSteps(const LuPlan &plan, std::vector<NodeLuStep> *steps,
                 std::vector<StepOwner> *owners) {
    std::vector<bool> active(plan.items.size());
    for (size_t i = 0; i < plan.items.size(); i++)
        active[i] = Defines(plan.items[i]);
    BuildSteps(plan, active, plan.prune, steps, owners);
}

// NODE_HOME_OK means the trial ran, not that every item was accepted; refusals are left in each
// item's nodeAnswer. Another value comes from TrySteps itself, and the answers then reflect just
// the rounds before it.
int TryPlan(const NodeHome &home, LuPlan *plan) {
    std::vector<bool> active(plan->items.size());
    for (size_t i = 0; i < plan->items.size(); i++) {
        ItemPlan &p = plan->items[i];
        p.nodeAnswer = NODE_HOME_OK;
        active[i] = Completed(p) && p.action != ItemAction::Unchanged;
    }
    bool withPrune = plan->prune;
    std::vector<NodeLuStep> steps;
    std::vector<StepOwner> owners;
    std::vector<NODE_STEP_RESULT> answers;
    // Each round takes at least one refused item out, so it ends; mostly
    // one round answers all.
    for (;;) {
        // The steps are built anew each round because items depend on each other: once a refused
        // item is out, its delete no longer frees an alias that another item's definition may
        // need.
        BuildSteps(*plan, active, withPrune, &steps, &owners);
        if (steps.empty()) return NODE_HOME_OK;
        if (int rc = home.TrySteps(steps, &answers); rc != NODE_HOME_OK) return rc;
        bool refused = false;
        // Answers are matched to steps by position, so TrySteps must fill in one for each step.
        for (size_t s = 0; s < steps.size(); s++) {
            if (answers[s].result == NODE_HOME_OK) continue;
            refused = true;
            if (owners[s].prune) continue; // a prune the node refuses: prune does not run
            ItemPlan &p = plan->items[owners[s].index];
            // An item can have two steps in one round. If both its delete and its define are
            // refused, the delete's answer is kept, because the item is already inactive when the
            // define is reached.
            if (active[owners[s].index]) p.nodeAnswer = answers[s].result;
            active[owners[s].index] = false;
        }
        if (!refused) return NODE_HOME_OK;
        // Any refusal, of an item or of a prune, turns pruning off for the later rounds and for
        // ChangeSteps. This also keeps the loop finite when a prune alone is refused and no item
        // drops out: three items with prune need at most four calls of TrySteps.
        if (withPrune) {
            withPrune = false;
            plan->prune = false;
            plan->pruneSkipped = "a part failed, so the node is not as the file says";
        }
    }
}

} // namespace zephctl
