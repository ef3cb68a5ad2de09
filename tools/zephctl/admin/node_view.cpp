// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's state and definitions, read through the node seam.
#include "tools/zephctl/admin/node_view.h"

#include <cstring>

namespace zephctl {

namespace {

const NODE_QUERIES *Q() {
    return GetNodeQueries();
}

} // namespace

int NodeInitHome(const char *dir, const char *defaultConfigName,
                 std::vector<std::string> *created) {
    return Q()->init_home(Q()->context, dir, defaultConfigName, created);
}

int NodeStatus(const char *home, NODE_STATUS *status) {
    return Q()->get_status(Q()->context, home, status);
}

int NodeLogPath(const char *home, char *path, size_t size) {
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
    if (h.rc_ == NODE_HOME_OK) h.path_ = home;
    return h;
}

int NodeHome::Status(NODE_STATUS *status) const {
    return Found() ? NodeStatus(path_.c_str(), status) : rc_;
}

int NodeHome::ReadLus(NodeLus *lus) const {
    if (!Found()) return rc_;
    int rc = Q()->list_local_lus(Q()->context, path_.c_str(), &lus->locals);
    if (rc == NODE_HOME_OK) rc = Q()->list_partner_lus(Q()->context, path_.c_str(), &lus->partners);
    return rc;
}

int NodeHome::Reset() const {
    return Found() ? Q()->reset(Q()->context, path_.c_str()) : rc_;
}

int NodeHome::DroppedAltAliases(const std::string &fqpluName,
                                std::vector<std::string> *dropped) const {
    if (!Found()) return rc_;
    return Q()->get_dropped_alt_aliases(Q()->context, path_.c_str(), fqpluName.c_str(), dropped);
}

int NodeHome::FindLocal(const std::string &luName, NODE_LOCAL_LU *lu, bool *found) const {
    *found = false;
    if (!Found()) return rc_;
    int f = 0;
    int rc = Q()->find_local_lu(Q()->context, path_.c_str(), luName.c_str(), lu, &f);
    *found = rc == NODE_HOME_OK && f;
    return rc;
}

int NodeHome::FindPartner(const std::string &fqpluName, NODE_PARTNER_LU *lu, bool *found) const {
    *found = false;
    if (!Found()) return rc_;
    int f = 0;
    int rc = Q()->find_partner_lu(Q()->context, path_.c_str(), fqpluName.c_str(), lu, &f);
    *found = rc == NODE_HOME_OK && f;
    return rc;
}

int NodeHome::DeleteLus(const std::vector<std::string> &localNames,
                        const std::vector<std::string> &partnerNames, int *deleted) const {
    *deleted = 0;
    if (!Found()) return rc_;
    return Q()->delete_lus(Q()->context, path_.c_str(), localNames, partnerNames, deleted);
}

int NodeHome::TrySteps(const std::vector<NODE_LU_STEP> &steps, std::vector<int> *answers) const {
    answers->clear();
    if (!Found()) return rc_;
    int rc = Q()->trial_lu_steps(Q()->context, path_.c_str(), steps, answers);
    // A node that answers for fewer steps than asked has not answered.
    if (rc == NODE_HOME_OK && answers->size() != steps.size()) rc = NODE_HOME_IO_ERROR;
    return rc;
}

int NodeHome::TakeHold(int waitMs, Hold *hold) const {
    hold->Release();
    if (!Found()) return rc_;
    return Q()->hold_home(Q()->context, path_.c_str(), waitMs, &hold->token_);
}

void NodeHome::Hold::Release() {
    if (token_) Q()->release_home(Q()->context, token_);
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
