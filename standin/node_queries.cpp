// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node behind the node seam: each member passes the call on
// to the node home's own routine (standin/node_home.h). libqvnode.so
// exports the record (QvnNodeQueries); the stand-in's own tests link it as
// the default record.
#include "node/node_queries.h"

#include "node/APPCDEF.h"

#include "standin/node_codes.h"
#include "standin/node_entry_gate.h"
#include "standin/node_home.h"
#include "standin/node_log.h"

namespace {

int FindHome(void *, char *home, size_t homeSize) {
    NodeEntry entry;
    return FindNodeHome(home, homeSize);
}

int Status(void *, const char *home, NODE_STATUS *status) {
    NodeEntry entry;
    return GetNodeStatus(home, status);
}

int Locals(void *, const char *home, std::vector<NODE_LOCAL_LU> *lus) {
    NodeEntry entry;
    return ListLocalLus(home, lus);
}

int Partners(void *, const char *home, std::vector<NODE_PARTNER_LU> *lus) {
    NodeEntry entry;
    return ListPartnerLus(home, lus);
}

int Dropped(void *, const char *home, const char *fqpluName, std::vector<std::string> *dropped) {
    NodeEntry entry;
    return GetDroppedAltAliases(home, fqpluName, dropped);
}

int Init(void *, const char *dir, const char *defaultConfigName,
         std::vector<std::string> *created) {
    NodeEntry entry;
    return InitNodeHome(dir, defaultConfigName, created);
}

int Reset(void *, const char *home) {
    NodeEntry entry;
    int rc = ResetNode(home);
    if (rc == NODE_HOME_OK) NodeLog(home, "reset: stopped, definitions and prepared state erased");
    return rc;
}

int DeleteLocal(void *, const char *home, const char *luName, int *deleted) {
    NodeEntry entry;
    int rc = DeleteLocalLu(home, luName, deleted);
    if (rc == NODE_HOME_OK && *deleted) NodeLog(home, "deleted local LU %s", luName);
    return rc;
}

int DeletePartner(void *, const char *home, const char *fqpluName, int *deleted) {
    NodeEntry entry;
    int rc = DeletePartnerLu(home, fqpluName, deleted);
    if (rc == NODE_HOME_OK && *deleted) NodeLog(home, "deleted partner LU %s", fqpluName);
    return rc;
}

int LogPath(void *, const char *home, char *path, size_t size) {
    NodeEntry entry;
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

int FindLocal(void *, const char *home, const char *luName, NODE_LOCAL_LU *lu, int *found) {
    NodeEntry entry;
    return FindLocalLu(home, luName, lu, found);
}

int FindLocalByAlias(void *, const char *home, const char *alias, NODE_LOCAL_LU *lu, int *found) {
    NodeEntry entry;
    return FindLocalLuByAlias(home, alias, lu, found);
}

int FindPartner(void *, const char *home, const char *fqpluName, NODE_PARTNER_LU *lu, int *found) {
    NodeEntry entry;
    return FindPartnerLu(home, fqpluName, lu, found);
}

int FindPartnerByAlias(void *, const char *home, const char *alias, NODE_PARTNER_LU *lu,
                       int *found) {
    NodeEntry entry;
    return FindPartnerLuByAlias(home, alias, lu, found);
}

int Trial(void *, const char *home, const std::vector<NODE_LU_STEP> &steps,
          std::vector<int> *results) {
    NodeEntry entry;
    return TrialLuSteps(home, steps, results);
}

// The names of a batch for its log line, which the log cuts at its length.
std::string Listed(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &n : names) {
        if (text.size() > NODE_LOG_LINE_MAX) break;
        text += " " + n;
    }
    return text;
}

// "LU" or "LUs" after "local", "partner" or nothing, as many as n.
std::string Lus(size_t n, const std::string &kind) {
    return kind + (kind.empty() ? "" : " ") + (n == 1 ? "LU" : "LUs");
}

// The log line of a batch: how many went, and the names asked for by kind
// ("deleted 1 of 2 LUs asked" when some were not defined).
std::string BatchLine(int deleted, const std::vector<std::string> &localNames,
                      const std::vector<std::string> &partnerNames) {
    const size_t asked = localNames.size() + partnerNames.size();
    const std::string kind = partnerNames.empty() ? "local" : localNames.empty() ? "partner" : "";
    std::string text = "deleted " + std::to_string(deleted) + " ";
    if (size_t(deleted) != asked) text += "of " + std::to_string(asked) + " ";
    text += Lus(size_t(deleted) == asked ? asked : 2, kind);
    if (size_t(deleted) != asked) text += " asked";
    text += " in one batch:";
    if (!kind.empty()) return text + Listed(partnerNames.empty() ? localNames : partnerNames);
    if (!localNames.empty())
        text += " " + Lus(localNames.size(), "local") + Listed(localNames) +
                (partnerNames.empty() ? "" : ";");
    if (!partnerNames.empty())
        text += " " + Lus(partnerNames.size(), "partner") + Listed(partnerNames);
    return text;
}

int DeleteMany(void *, const char *home, const std::vector<std::string> &localNames,
               const std::vector<std::string> &partnerNames, int *deleted) {
    NodeEntry entry;
    int rc = DeleteLus(home, localNames, partnerNames, deleted);
    if (rc == NODE_HOME_OK && *deleted)
        NodeLog(home, "%s", BatchLine(*deleted, localNames, partnerNames).c_str());
    return rc;
}

int Hold(void *, const char *home, int waitMs, void **hold) {
    NodeEntry entry;
    return HoldNodeHome(home, waitMs, hold);
}

void Release(void *, void *hold) {
    NodeEntry entry;
    ReleaseNodeHome(hold);
}

const NODE_QUERIES standinQueries = {
    .context = nullptr,
    .find_home = FindHome,
    .get_status = Status,
    .list_local_lus = Locals,
    .list_partner_lus = Partners,
    .get_dropped_alt_aliases = Dropped,
    .init_home = Init,
    .reset = Reset,
    .delete_local_lu = DeleteLocal,
    .delete_partner_lu = DeletePartner,
    .describe_result = Describe,
    .describe_query_result = DescribeQuery,
    .find_local_lu = FindLocal,
    .find_local_lu_by_alias = FindLocalByAlias,
    .find_partner_lu = FindPartner,
    .find_partner_lu_by_alias = FindPartnerByAlias,
    .trial_lu_steps = Trial,
    .delete_lus = DeleteMany,
    .hold_home = Hold,
    .release_home = Release,
    .get_log = LogPath,
};

} // namespace

const NODE_QUERIES *GetDefaultNodeQueries(void) {
    return &standinQueries;
}

// The node library's entry for tools that bind the view at run time.
extern "C" QVNODE_EXPORT const NODE_QUERIES *QvnNodeQueries(size_t recordSize) {
    return recordSize == sizeof(NODE_QUERIES) ? &standinQueries : nullptr;
}
