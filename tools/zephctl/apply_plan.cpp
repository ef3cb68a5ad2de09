// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Completing and comparing the LUs of a state file.
#include "tools/zephctl/apply_plan.h"

#include <cstring>
#include <map>
#include <set>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/block_fields.h"
#include "tools/zephctl/lu_dry_run.h"
#include "tools/zephctl/start_plan.h"

namespace zephctl {

namespace {

// A raw text field of the node's record, as people read it.
std::string RawText(const unsigned char *p, size_t n) {
    std::string s;
    // A field holding nothing but blanks and NULs reads as "", so a blank-filled and a NUL-filled
    // field compare as equal. The first other byte passes the whole field to Printable, padding
    // included.
    for (size_t i = 0; i < n; i++) {
        if (p[i] != ' ' && p[i] != 0) return Printable(std::string((const char *)p, n));
    }
    return "";
}

// Values are compared as text, so numbers arrive through to_string. The node's value goes first
// and the file's second, the order FieldDifference is reported in.
void Differ(std::vector<FieldDifference> *out, const char *field, const std::string &node,
            const std::string &file) {
    if (node != file) out->push_back({field, node, file});
}

// The name is not compared, since DecideActions only calls this for records whose names already
// match. An empty result is what makes an LU Unchanged, so a field left out here can differ
// without apply noticing.
std::vector<FieldDifference> LocalDifferences(const NODE_LOCAL_LU &node, const NODE_LOCAL_LU &f) {
    std::vector<FieldDifference> d;
    Differ(&d, "lu_alias", node.lu_alias, f.lu_alias);
    Differ(&d, "nau_address", std::to_string(node.nau_address), std::to_string(f.nau_address));
    Differ(&d, "external_support", std::to_string(node.external_support),
           std::to_string(f.external_support));
    Differ(&d, "host_link_name", RawText(node.host_link_name, sizeof node.host_link_name),
           RawText(f.host_link_name, sizeof f.host_link_name));
    Differ(&d, "lu_model_name", RawText(node.lu_model_name, sizeof node.lu_model_name),
           RawText(f.lu_model_name, sizeof f.lu_model_name));
    Differ(&d, "register_to_dns", std::to_string(node.register_to_dns),
           std::to_string(f.register_to_dns));
    return d;
}

// The list keeps the aliases' order, so [A B] and [B A] count as different; no aliases gives "[]".
std::string AliasList(const NODE_PARTNER_LU &lu) {
    std::string s;
    for (size_t i = 0; i < lu.alt_aliases.size(); i++)
        s += (i ? " " : "") + Printable(lu.alt_aliases[i]);
    return "[" + s + "]";
}

std::vector<FieldDifference> PartnerDifferences(const NODE_PARTNER_LU &node,
                                                const NODE_PARTNER_LU &f) {
    std::vector<FieldDifference> d;
    Differ(&d, "plu_alias", node.plu_alias, f.plu_alias);
    Differ(&d, "default_routing_preference", std::to_string(node.default_routing_preference),
           std::to_string(f.default_routing_preference));
    Differ(&d, "alt_aliases", AliasList(node), AliasList(f));
    // Without a known address in the node's record there is nothing to compare, and the file's
    // address alone must not make the LU differ.
    if (node.address_known) Differ(&d, "address", node.address, f.address);
    return d;
}

// The library's refusal of a name, as the file's problem at the name's key.
void NameProblem(const ApplyState &state, const ApplyItem &item, const char *key,
                 const VerbResult &r, std::vector<ApplyProblem> *problems) {
    problems->push_back(
        {state.file, item.LineOf(key), item.where + "." + key,
         "refused by the library (" + CodePairName(r.codes) + "): " + r.codes.meaning});
}

} // namespace

bool Completed(const ItemPlan &p) {
    return p.completion.primaryRc == PRC_OK;
}

// The plans point at the items inside state, which must therefore outlive them and stay
// unmodified. They come out one per item, locals first and then partners, each in the file's
// order.
std::vector<ItemPlan> CompleteItems(const ApplyState &state, std::vector<ApplyProblem> *problems) {
    std::vector<ItemPlan> plans;
    // Index 0 holds local names and 1 partner names, so a local and a partner LU may share a name
    // without being duplicates.
    std::map<std::string, const ApplyItem *> seen[2];
    for (int partner = 0; partner < 2; partner++) {
        for (const ApplyItem &item : partner ? state.partners : state.locals) {
            ItemPlan p;
            p.item = &item;
            p.partner = partner;
            // Completion works in place on this copy; the state keeps the block as the file gave
            // it, and completion.before holds the same uncompleted bytes.
            p.completed = item.call.block;
            p.completion.before = item.call.block;
            const char *key = partner ? "fqplu_name" : "lu_name";
            if (partner) {
                auto *b = reinterpret_cast<DEFINE_PARTNER_LU *>(p.completed.data());
                CompletePartnerLuBlock(b);
                NODE_PARTNER_LU lu = PartnerLuOfBlock(b);
                p.name = lu.fqplu_name;
                p.alias = lu.plu_alias;
            } else {
                auto *b = reinterpret_cast<DEFINE_LOCAL_LU_ZEPH *>(p.completed.data());
                CompleteLocalLuBlock(b);
                NODE_LOCAL_LU lu = LocalLuOfBlock(*b);
                p.name = lu.lu_name;
                p.alias = lu.lu_alias;
            }
            ReadVerbCodes(p.completed, &p.completion);
            // Only a parameter check is blamed on the file's name. Any other refusal adds no
            // problem and skips the duplicate test, but its codes stay in the plan.
            if (p.completion.primaryRc == PRC_PARAMETER_CHECK) {
                NameProblem(state, item, key, p.completion, problems);
            } else if (Completed(p)) {
                auto [it, fresh] = seen[partner].emplace(p.name, &item);
                if (!fresh)
                    problems->push_back({state.file, item.LineOf(key), item.where + "." + key,
                                         "duplicate LU: " + Printable(p.name) + " is also " +
                                             it->second->where + " (line " +
                                             std::to_string(it->second->LineOf(key)) + ")"});
            }
            // A refused or duplicate item gets a plan too, so callers must look at the problems
            // before acting on the plans.
            plans.push_back(std::move(p));
        }
    }
    return plans;
}

void CheckNodeRequest(const ApplyState &state, std::vector<ApplyProblem> *problems) {
    if (!state.hasNode) return;
    START_ZEPH request;
    // The request is copied out of the byte block, which must hold at least sizeof(START_ZEPH)
    // bytes; state itself is not changed by the completion.
    memcpy(&request, state.node.call.block.data(), sizeof request);
    const START_ZEPH copy = CompletedRequest(request);
    if (copy.primary_rc != PRC_PARAMETER_CHECK) return;
    // ReadVerbCodes takes a byte block, so the completed struct is turned back into one to get the
    // codes and their meaning.
    std::vector<unsigned char> after(sizeof copy);
    memcpy(after.data(), &copy, sizeof copy);
    VerbResult r;
    r.before = state.node.call.block;
    ReadVerbCodes(after, &r);
    NameProblem(state, state.node, "fqcp_name", r, problems);
}

// Matching uses completed names, so CompleteItems has to run first. A plan whose completion failed
// keeps Create, which means the action alone does not say that the verb would succeed: check
// Completed as well.
void DecideActions(const NodeLus *now, std::vector<ItemPlan> *plans) {
    for (ItemPlan &p : *plans) {
        p.action = ItemAction::Create;
        if (!now || !Completed(p)) continue;
        if (p.partner) {
            NODE_PARTNER_LU lu =
                PartnerLuOfBlock(reinterpret_cast<const DEFINE_PARTNER_LU *>(p.completed.data()));
            for (const NODE_PARTNER_LU &d : now->partners)
                if (p.name == d.fqplu_name) {
                    p.differences = PartnerDifferences(d, lu);
                    p.action = p.differences.empty() ? ItemAction::Unchanged : ItemAction::Differs;
                }
        } else {
            NODE_LOCAL_LU lu =
                LocalLuOfBlock(*reinterpret_cast<const DEFINE_LOCAL_LU_ZEPH *>(p.completed.data()));
            for (const NODE_LOCAL_LU &d : now->locals)
                if (p.name == d.lu_name) {
                    p.differences = LocalDifferences(d, lu);
                    p.action = p.differences.empty() ? ItemAction::Unchanged : ItemAction::Differs;
                }
        }
    }
}

// Every plan's name protects its definition, whatever its completion codes or action, so an LU
// that could not be completed is not pruned for that reason. Local and partner names are kept
// apart, as in CompleteItems.
std::vector<PruneItem> PlanPrune(const NodeLus &now, const std::vector<ItemPlan> &plans) {
    std::set<std::string> named[2];
    for (const ItemPlan &p : plans)
        named[p.partner].insert(p.name);
    std::vector<PruneItem> out;
    for (const NODE_LOCAL_LU &d : now.locals)
        if (!named[0].count(d.lu_name)) out.push_back({false, d.lu_name});
    for (const NODE_PARTNER_LU &d : now.partners)
        if (!named[1].count(d.fqplu_name)) out.push_back({true, d.fqplu_name});
    return out;
}

} // namespace zephctl
