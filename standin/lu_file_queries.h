// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * lu_file_queries.h - the node seam's lookups, trial and batch delete over
 * the LU state files: each reads the files whole, which the indexed store
 * replaces. Internal to the stand-in node.
 */
#ifndef ZEPH_STANDIN_LU_FILE_QUERIES_H
#define ZEPH_STANDIN_LU_FILE_QUERIES_H

#include <string>
#include <vector>

#include "nodeview/node_queries.h"

int DeleteLus(const char *dir, const std::vector<std::string> &localNames,
              const std::vector<std::string> &partnerNames, int *deleted);
int FindLocalLu(const char *dir, const char *luName, NODE_LOCAL_LU *lu, int *found);
int FindLocalLuByAlias(const char *dir, const char *alias, NODE_LOCAL_LU *lu, int *found);
int FindPartnerLu(const char *dir, const char *fqpluName, NODE_PARTNER_LU *lu, int *found);
int FindPartnerLuByAlias(const char *dir, const char *alias, NODE_PARTNER_LU *lu, int *found);
int TrialLuSteps(const char *dir, const std::vector<NODE_LU_STEP> &steps,
                 std::vector<int> *results);

#endif /* ZEPH_STANDIN_LU_FILE_QUERIES_H */
