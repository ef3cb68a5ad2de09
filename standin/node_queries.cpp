// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node behind the node seam: each member passes the call on
// to the node home's own routine (standin/node_home.h).
#include "nodeview/node_queries.h"

#include "standin/node_codes.h"
#include "standin/node_home.h"
#include "standin/node_log.h"

namespace {

int FindHome(void *, char *home, size_t homeSize) {
    return FindNodeHome(home, homeSize);
}

int Status(void *, const char *home, NODE_STATUS *status) {
    return GetNodeStatus(home, status);
}

int Locals(void *, const char *home, std::vector<NODE_LOCAL_LU> *lus) {
    return ListLocalLus(home, lus);
}

int Partners(void *, const char *home, std::vector<NODE_PARTNER_LU> *lus) {
    return ListPartnerLus(home, lus);
}

int Dropped(void *, const char *home, const char *fqpluName, std::vector<std::string> *dropped) {
    return GetDroppedAltAliases(home, fqpluName, dropped);
}

int Init(void *, const char *dir, const char *defaultConfigName,
         std::vector<std::string> *created) {
    return InitNodeHome(dir, defaultConfigName, created);
}

int Reset(void *, const char *home) {
    int rc = ResetNode(home);
    if (rc == NODE_HOME_OK) NodeLog(home, "reset: stopped, definitions and prepared state erased");
    return rc;
}

int DeleteLocal(void *, const char *home, const char *luName, int *deleted) {
    int rc = DeleteLocalLu(home, luName, deleted);
    if (rc == NODE_HOME_OK && *deleted) NodeLog(home, "deleted local LU %s", luName);
    return rc;
}

int DeletePartner(void *, const char *home, const char *fqpluName, int *deleted) {
    int rc = DeletePartnerLu(home, fqpluName, deleted);
    if (rc == NODE_HOME_OK && *deleted) NodeLog(home, "deleted partner LU %s", fqpluName);
    return rc;
}

int LogPath(void *, const char *home, char *path, size_t size) {
    return GetNodeLogPath(home, path, size);
}

const char *Describe(void *, int rc) {
    return DescribeNodeHomeResult(rc);
}

const char *DescribeQuery(void *, uint32_t rc) {
    switch (rc) {
    case NODE_QVK_NO_NODE_HOME:
        return "the node finds no QV.INI along DPATH";
    case NODE_QVK_STATE_ERROR:
        return "the node's state files cannot be read";
    case NODE_QVK_BAD_ARGUMENT:
        return "the node refused the query";
    default:
        return nullptr;
    }
}

const NODE_QUERIES standinQueries = {
    nullptr, FindHome,    Status,        Locals,   Partners,      Dropped, Init,
    Reset,   DeleteLocal, DeletePartner, Describe, DescribeQuery, LogPath,
};

} // namespace

const NODE_QUERIES *GetDefaultNodeQueries(void) {
    return &standinQueries;
}
