// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's state and definitions, read through the node seam.
#include "tools/zephctl/admin/node_view.h"

#include <cstring>

namespace zephctl {

namespace {

// Asked for afresh on each use and kept nowhere in this file, so a call goes through whatever
// record is in use at that moment.
const NODE_QUERIES *Q() {
    return GetNodeQueries();
}

// What the node lists, taken into values. Nothing thrown crosses into the
// node: a failure to keep an item ends the listing as the node's failure.
template <typename T, typename Take> int Keep(void *arg, Take take) {
    try {
        // The cast from void * is unchecked: T must be the type the caller put behind arg, so
        // KeepText goes with a vector of strings and TakePartner with a single NodePartnerLu.
        take(static_cast<T *>(arg));
        return NODE_HOME_OK;
    } catch (...) {
        return NODE_HOME_IO_ERROR;
    }
}
int KeepText(void *arg, const char *text) {
    return Keep<std::vector<std::string>>(arg, [text](auto *v) { v->emplace_back(text); });
}
int KeepLocal(void *arg, const NODE_LOCAL_LU *lu) {
    return Keep<std::vector<NODE_LOCAL_LU>>(arg, [lu](auto *v) { v->push_back(*lu); });
}
int KeepPartner(void *arg, const NODE_PARTNER_LU *lu) {
    return Keep<std::vector<NodePartnerLu>>(arg,
                                            [lu](auto *v) { v->push_back(PartnerLuValue(*lu)); });
}
// For a search by name: it overwrites one value where KeepPartner appends to a list.
int TakePartner(void *arg, const NODE_PARTNER_LU *lu) {
    return Keep<NodePartnerLu>(arg, [lu](auto *v) { *v = PartnerLuValue(*lu); });
}

// Steps handed to the node, and its answers taken back.
template <typename Call>
int RunSteps(const std::vector<NodeLuStep> &steps, std::vector<NODE_STEP_RESULT> *answers,
             Call call) {
    // Must outlive the call below, which is handed the pointer from Steps().
    LuRecords records(steps);
    // Every answer set by the node, or the store's failure in it.
    answers->assign(steps.size(), NODE_STEP_RESULT{NODE_HOME_IO_ERROR, 0, 0, 0});
    return call(records.Steps(), records.Count(), answers->data());
}

} // namespace

int NodeInitHome(const char *dir, const char *defaultConfigName,
                 std::vector<std::string> *created) {
    // KeepText appends, so a vector used before is emptied first. With no vector the callback is
    // null too, and KeepText never gets a null arg.
    if (created) created->clear();
    return Q()->init_home(Q()->context, dir, defaultConfigName, created ? KeepText : nullptr,
                          created);
}

bool NodeVerbCodeText(uint16_t primaryRc, uint32_t secondaryRc, NODE_CODE_TEXT *text) {
    // A record may lack this member, so it is tested before the call; an answer other than 1
    // counts as an unknown pair.
    return Q()->describe_verb_result &&
           Q()->describe_verb_result(Q()->context, primaryRc, secondaryRc, text) == 1;
}

int NodeStatus(const char *home, NODE_STATUS *status) {
    return Q()->get_status(Q()->context, home, status);
}

int NodeLogPath(const char *home, char *path, size_t size) {
    // One pointer serves the test and the call, so both look at the same record.
    const NODE_QUERIES *q = GetNodeQueries();
    if (!q->get_log) return NODE_HOME_NOT_FOUND;
    return q->get_log(q->context, home, path, size);
}

const char *NodeResultMeaning(int rc) {
    return Q()->describe_result(Q()->context, rc);
}

const char *NodeQueryResultText(uint32_t rc) {
    return Q()->describe_query_result(Q()->context, rc);
}

NodeHome NodeHome::Find() {
    NodeHome h;
    char home[NODE_PATH_LEN];
    h.rc_ = Q()->find_home(Q()->context, home, sizeof home);
    // Set on success alone: path_ stays empty while Found() is false, and rc_ keeps the reason the
    // other methods hand back.
    if (h.rc_ == NODE_HOME_OK) h.path_ = home;
    return h;
}

int NodeHome::Status(NODE_STATUS *status) const {
    // Without a home rc_ is never NODE_HOME_OK, so a failed search cannot pass for an answer.
    return Found() ? NodeStatus(path_.c_str(), status) : rc_;
}

int NodeHome::ReadLus(NodeLus *lus) const {
    if (!Found()) return rc_;
    // Without a home the lists keep what they had; from here on they hold this read alone.
    lus->locals.clear();
    lus->partners.clear();
    // The first failure ends the read and may leave locals partly filled and partners empty, so
    // the lists are complete only with NODE_HOME_OK.
    int rc = Q()->list_local_lus(Q()->context, path_.c_str(), KeepLocal, &lus->locals);
    if (rc == NODE_HOME_OK)
        rc = Q()->list_partner_lus(Q()->context, path_.c_str(), KeepPartner, &lus->partners);
    return rc;
}

int NodeHome::Reset() const {
    return Found() ? Q()->reset(Q()->context, path_.c_str()) : rc_;
}

int NodeHome::DroppedAltAliases(const std::string &fqpluName,
                                std::vector<std::string> *dropped) const {
    // Emptied ahead of the home check, unlike the lists in ReadLus, so no old names are left when
    // there is no home.
    dropped->clear();
    if (!Found()) return rc_;
    return Q()->get_dropped_alt_aliases(Q()->context, path_.c_str(), fqpluName.c_str(), KeepText,
                                        dropped);
}

int NodeHome::FindLocal(const std::string &luName, NODE_LOCAL_LU *lu, bool *found) const {
    *found = false;
    if (!Found()) return rc_;
    // NODE_HOME_OK with f still 0 means the node holds no such LU; another code means the question
    // went unanswered. *found is false in both cases, so the code has to be read too.
    int f = 0;
    int rc = Q()->find_local_lu(Q()->context, path_.c_str(), luName.c_str(), lu, &f);
    *found = rc == NODE_HOME_OK && f;
    return rc;
}

int NodeHome::FindPartner(const std::string &fqpluName, NodePartnerLu *lu, bool *found) const {
    *found = false;
    if (!Found()) return rc_;
    int f = 0;
    int rc =
        Q()->find_partner_lu(Q()->context, path_.c_str(), fqpluName.c_str(), TakePartner, lu, &f);
    *found = rc == NODE_HOME_OK && f;
    return rc;
}

int NodeHome::DeleteLus(const std::vector<std::string> &localNames,
                        const std::vector<std::string> &partnerNames, int *deleted) const {
    *deleted = 0;
    if (!Found()) return rc_;
    // names[0] takes the locals and names[1] the partners, as pointers into the caller's strings,
    // which must stay unchanged until delete_lus returns. Two locals and one partner give counts
    // of 2 and 1.
    std::vector<const char *> names[2];
    for (int k = 0; k < 2; k++)
        for (const std::string &n : k ? partnerNames : localNames)
            names[k].push_back(n.c_str());
    return Q()->delete_lus(Q()->context, path_.c_str(), names[0].data(), names[0].size(),
                           names[1].data(), names[1].size(), deleted);
}

int NodeHome::TrySteps(const std::vector<NodeLuStep> &steps,
                       std::vector<NODE_STEP_RESULT> *answers) const {
    // Left empty when there is no home, so answers may be indexed by step only once the steps were
    // handed to the node.
    answers->clear();
    if (!Found()) return rc_;
    return RunSteps(steps, answers, [&](const NODE_LU_STEP *s, size_t n, NODE_STEP_RESULT *r) {
        return Q()->trial_lu_steps(Q()->context, path_.c_str(), s, n, r);
    });
}

bool NodeHome::CanCommit() const {
    return Q()->commit_lu_steps != nullptr;
}

int NodeHome::CommitSteps(const std::vector<NodeLuStep> &steps,
                          std::vector<NODE_STEP_RESULT> *answers) const {
    answers->clear();
    if (!Found()) return rc_;
    // The member is null in a record without transactions. answers is empty with this code, since
    // no step was tried.
    if (!CanCommit()) return NODE_HOME_NO_VIEW;
    return RunSteps(steps, answers, [&](const NODE_LU_STEP *s, size_t n, NODE_STEP_RESULT *r) {
        return Q()->commit_lu_steps(Q()->context, path_.c_str(), s, n, r);
    });
}

int NodeHome::TakeHold(int waitMs, Hold *hold) const {
    // A Hold owns at most one token: the old one is given back before hold_home can write over it,
    // and also when no home is found.
    hold->Release();
    if (!Found()) return rc_;
    return Q()->hold_home(Q()->context, path_.c_str(), waitMs, &hold->token_);
}

void NodeHome::Hold::Release() {
    if (token_) Q()->release_home(Q()->context, token_);
    // Cleared so that a second Release, such as the destructor's after an explicit one, does
    // nothing.
    token_ = nullptr;
}

int NodeHome::DeleteLu(bool partner, const std::string &name, bool *deleted) const {
    *deleted = false;
    if (!Found()) return rc_;
    int done = 0;
    int rc = partner ? Q()->delete_partner_lu(Q()->context, path_.c_str(), name.c_str(), &done)
                     : Q()->delete_local_lu(Q()->context, path_.c_str(), name.c_str(), &done);
    *deleted = done != 0;
    return rc;
}

NodeView LookAtNode() {
    NodeView v;
    // One code covers both steps, because Status after a failed search returns the search's own
    // result. A home whose state cannot be read also counts as not found.
    int rc = NodeHome::Find().Status(&v.status);
    if (rc != NODE_HOME_OK) {
        v.rc = rc;
        v.problem = NodeResultMeaning(rc);
        return v;
    }
    v.found = true;
    return v;
}

} // namespace zephctl
