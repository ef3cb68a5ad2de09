// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's state and definitions, read through the node seam.
#include "tools/zephctl/node_view.h"

#include <cstring>

namespace zephctl {

// Like the wrappers below, this asks for the record at each call instead of keeping it, and passes
// the record's own context back as the first argument.
int NodeFindHome(char *home, size_t homeSize) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->find_home(q->context, home, homeSize);
}

int NodeStatus(const char *home, NODE_STATUS *status) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->get_status(q->context, home, status);
}

int NodeListLocalLus(const char *home, std::vector<NODE_LOCAL_LU> *lus) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->list_local_lus(q->context, home, lus);
}

int NodeListPartnerLus(const char *home, std::vector<NODE_PARTNER_LU> *lus) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->list_partner_lus(q->context, home, lus);
}

int NodeDroppedAltAliases(const char *home, const char *fqpluName,
                          std::vector<std::string> *dropped) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->get_dropped_alt_aliases(q->context, home, fqpluName, dropped);
}

int NodeInitHome(const char *dir, const char *defaultConfigName,
                 std::vector<std::string> *created) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->init_home(q->context, dir, defaultConfigName, created);
}

int NodeReset(const char *home) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->reset(q->context, home);
}

int NodeDeleteLocalLu(const char *home, const char *luName, int *deleted) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->delete_local_lu(q->context, home, luName, deleted);
}

int NodeDeletePartnerLu(const char *home, const char *fqpluName, int *deleted) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->delete_partner_lu(q->context, home, fqpluName, deleted);
}

int NodeLogPath(const char *home, char *path, size_t size) {
    const NODE_QUERIES *q = GetNodeQueries();
    // A record may leave get_log null; that is answered here as a node without a log, and path
    // stays unwritten.
    if (!q->get_log) return NODE_HOME_NOT_FOUND;
    return q->get_log(q->context, home, path, size);
}

const char *NodeResultMeaning(int rc) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->describe_result(q->context, rc);
}

const char *NodeQueryResultText(uint32_t rc) {
    const NODE_QUERIES *q = GetNodeQueries();
    return q->describe_query_result(q->context, rc);
}

NodeView LookAtNode() {
    NodeView v;
    char home[NODE_PATH_LEN];
    int rc = NodeFindHome(home, sizeof home);
    // Each step runs only when the one before succeeded, so rc keeps the first failure and the
    // text below describes that one. found stays false until both have passed, so callers test it
    // before they use status.
    if (rc == NODE_HOME_OK) rc = NodeStatus(home, &v.status);
    if (rc != NODE_HOME_OK) {
        v.problem = NodeResultMeaning(rc);
        return v;
    }
    v.found = true;
    return v;
}

// When the local LUs cannot be read, the partners are not tried. When only the partners fail,
// locals may already be filled, so *lus counts only with NODE_HOME_OK.
int ReadNodeLus(const std::string &home, NodeLus *lus) {
    int rc = NodeListLocalLus(home.c_str(), &lus->locals);
    if (rc == NODE_HOME_OK) rc = NodeListPartnerLus(home.c_str(), &lus->partners);
    return rc;
}

std::optional<NodeLus> TakeLuSnapshot(std::string *why) {
    char home[NODE_PATH_LEN];
    NodeLus lus;
    int rc = NodeFindHome(home, sizeof home);
    if (rc == NODE_HOME_OK) rc = ReadNodeLus(home, &lus);
    // A home without definitions still gives a snapshot, with two empty lists; nullopt means only
    // that reading failed. *why is written only on failure.
    if (rc == NODE_HOME_OK) return lus;
    if (why) *why = NodeResultMeaning(rc);
    return std::nullopt;
}

// The name and alias are compared up to their terminating null, the link and model names over
// their whole arrays: there, blank padding and null padding count as different.
bool SameLocalLu(const NODE_LOCAL_LU &a, const NODE_LOCAL_LU &b) {
    return strcmp(a.lu_name, b.lu_name) == 0 && strcmp(a.lu_alias, b.lu_alias) == 0 &&
           a.nau_address == b.nau_address && a.external_support == b.external_support &&
           memcmp(a.host_link_name, b.host_link_name, sizeof a.host_link_name) == 0 &&
           memcmp(a.lu_model_name, b.lu_model_name, sizeof a.lu_model_name) == 0 &&
           a.register_to_dns == b.register_to_dns;
}

// Because an unknown address matches any other, sameness does not carry over: records with
// addresses 1 and 2 each equal one without an address, yet differ from each other.
bool SamePartnerLu(const NODE_PARTNER_LU &a, const NODE_PARTNER_LU &b) {
    if (strcmp(a.fqplu_name, b.fqplu_name) != 0 || strcmp(a.plu_alias, b.plu_alias) != 0 ||
        a.default_routing_preference != b.default_routing_preference)
        return false;
    // An address not kept is no difference: a node that keeps none would
    // otherwise differ from every request.
    if (a.address_known && b.address_known && a.address != b.address) return false;
    return a.alt_aliases == b.alt_aliases;
}

// The node keeps one definition a name; a redefinition may move it in
// the list, so the lists are compared by name, not by position.
template <typename LU, typename Same>
static bool ListsDiffer(const std::vector<LU> &a, const std::vector<LU> &b, Same same) {
    // The search below runs only from a to b, so the sizes must agree first: with a = {X} and b =
    // {X, Y}, X finds its match and Y would go unnoticed. Equal sizes suffice only while no list
    // holds a name twice.
    if (a.size() != b.size()) return true;
    for (const LU &x : a) {
        bool matched = false;
        for (const LU &y : b)
            if (same(x, y)) matched = true;
        if (!matched) return true;
    }
    return false;
}

bool LusDiffer(const NodeLus &a, const NodeLus &b) {
    return ListsDiffer(a.locals, b.locals, SameLocalLu) ||
           ListsDiffer(a.partners, b.partners, SamePartnerLu);
}

} // namespace zephctl
