// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * lu_store.h - the node's LU definitions and their rules, kept in the LU
 * store (standin/lu_db.h). Internal to the stand-in node.
 *
 * A name may be defined once, with one alias, and an alias belongs to one
 * name; defining a name again with the same alias is accepted and takes
 * the definition's other fields. Among partner LUs an alias or alternate
 * alias names one LU: no alternate alias repeats the LU's own alias or is
 * an alias or alternate alias of another partner LU.
 */
#ifndef ZEPH_STANDIN_LU_STORE_H
#define ZEPH_STANDIN_LU_STORE_H

#include <functional>

#include "standin/node_home.h"

/* NODE_HOME_OK, NODE_HOME_ALIAS_IN_USE, NODE_HOME_NAME_DEFINED, or an
   error of the state files; for a partner LU also NODE_HOME_ALT_ALIAS_IS_ALIAS
   and NODE_HOME_ALT_ALIAS_IN_USE. A partner LU's redefinition records the
   alternate aliases it dropped (GetDroppedAltAliases). */
int DefineLocalLu(const char *home, const NODE_LOCAL_LU *lu);
int DefinePartnerLu(const char *home, const NodePartnerLu *lu);

/* The steps of a trial (TrialLuSteps), one transaction: kept when keep is
   set and the store did not fail, whatever the node's rules refused (each
   refused step changes nothing), else rolled back. */
int RunLuSteps(const char *dir, const std::vector<NodeLuStep> &steps, std::vector<int> *results,
               bool keep);

/* The steps as one transaction, all or none: committed (durable when it
   returns) when the node's rules accept every step, NODE_HOME_OK; else
   rolled back, NODE_HOME_REFUSED when a rule refused one (results then
   has every step's answer) or the store's error (results empty). */
int CommitLuSteps(const char *dir, const std::vector<NodeLuStep> &steps, std::vector<int> *results);

/* The same, the steps handed over one at a time (source(i, step) fills
   step i), so that a long list is never held twice: keep as for
   RunLuSteps, allOrNone as for CommitLuSteps. */
typedef std::function<void(size_t, NodeLuStep *)> LuStepSource;
int RunLuStepsFrom(const char *dir, size_t count, const LuStepSource &source,
                   std::vector<int> *results, bool keep, bool allOrNone);

/* Erases every definition (ResetNode), in one transaction; an older
   home's files that were not carried over (damaged) are removed. */
int ClearLuStore(const char *dir);

#endif /* ZEPH_STANDIN_LU_STORE_H */
