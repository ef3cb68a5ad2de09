// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The seam's LU questions answered from the state files as they are read
// today: the definitions read once a question, the rules those of the
// define verbs (lu_store.cpp), applied to the copy in memory for a trial.
#include "standin/lu_file_queries.h"

#include <cstring>

#include "standin/node_home.h"

namespace {

// Absence is not an error: with no match the return is still NODE_HOME_OK and neither *lu nor
// *found is touched, so the caller must set *found to 0 first. On a match *lu gets a copy, which
// outlives the caller's list.
template <typename LU, typename Match>
int FindIn(const std::vector<LU> &lus, Match match, LU *lu, int *found) {
    for (const LU &d : lus)
        if (match(d)) {
            *lu = d;
            *found = 1;
            return NODE_HOME_OK;
        }
    return NODE_HOME_OK;
}

// Compares with the main alias and the alternates alike. An empty alias matches nothing, so that
// partners defined without an alias do not clash with one another.
bool HasAlias(const NODE_PARTNER_LU &d, const std::string &alias) {
    if (alias.empty()) return false;
    if (alias == d.plu_alias) return true;
    for (const std::string &a : d.alt_aliases)
        if (a == alias) return true;
    return false;
}

// The first entry in conflict decides the answer. With (A, x) and (B, y) in the list, (A, y) gives
// NODE_HOME_NAME_DEFINED at the first entry, (C, y) gives NODE_HOME_ALIAS_IN_USE at the second,
// and (A, x) replaces its entry in place. The list changes only after the whole scan, so a refused
// definition leaves it as it was.
int TryDefineLocal(std::vector<NODE_LOCAL_LU> *lus, const NODE_LOCAL_LU &lu) {
    // The size stands for "name not met"; any smaller value is the index of the entry to replace.
    size_t same = lus->size();
    for (size_t i = 0; i < lus->size(); i++) {
        const NODE_LOCAL_LU &d = (*lus)[i];
        bool sameName = strcmp(d.lu_name, lu.lu_name) == 0;
        bool sameAlias = strcmp(d.lu_alias, lu.lu_alias) == 0;
        if (sameName && !sameAlias) return NODE_HOME_NAME_DEFINED;
        if (sameName)
            same = i;
        else if (sameAlias)
            return NODE_HOME_ALIAS_IN_USE;
    }
    if (same == lus->size())
        lus->push_back(lu);
    else
        (*lus)[same] = lu;
    return NODE_HOME_OK;
}

// A new alias or alternate may equal neither the alias nor an alternate of another partner. If a
// partner has alias P1 and alternate P2, another one with alias P2 gets NODE_HOME_ALIAS_IN_USE,
// and one with alias P3 and alternate P2 gets NODE_HOME_ALT_ALIAS_IN_USE.
int TryDefinePartner(std::vector<NODE_PARTNER_LU> *lus, const NODE_PARTNER_LU &lu) {
    for (const std::string &alt : lu.alt_aliases)
        if (alt == lu.plu_alias) return NODE_HOME_ALT_ALIAS_IS_ALIAS;
    size_t same = lus->size();
    for (size_t i = 0; i < lus->size(); i++) {
        const NODE_PARTNER_LU &d = (*lus)[i];
        bool sameName = strcmp(d.fqplu_name, lu.fqplu_name) == 0;
        bool sameAlias = strcmp(d.plu_alias, lu.plu_alias) == 0;
        if (sameName && !sameAlias) return NODE_HOME_NAME_DEFINED;
        if (sameName) {
            same = i;
            // The entry being redefined is spared the alias checks: it holds the same alias, so
            // HasAlias would refuse every redefinition.
            continue;
        }
        if (HasAlias(d, lu.plu_alias)) return NODE_HOME_ALIAS_IN_USE;
        for (const std::string &alt : lu.alt_aliases)
            if (HasAlias(d, alt)) return NODE_HOME_ALT_ALIAS_IN_USE;
    }
    if (same == lus->size())
        lus->push_back(lu);
    else
        (*lus)[same] = lu;
    return NODE_HOME_OK;
}

// Stops at the first match, which is enough while names are unique, as the two define functions
// keep them. A name not in the list changes nothing.
template <typename LU, typename Named> void Remove(std::vector<LU> *lus, Named named) {
    for (size_t i = 0; i < lus->size(); i++)
        if (named((*lus)[i])) {
            lus->erase(lus->begin() + (long)i);
            return;
        }
}

} // namespace

int FindLocalLu(const char *dir, const char *luName, NODE_LOCAL_LU *lu, int *found) {
    *found = 0;
    std::vector<NODE_LOCAL_LU> lus;
    int rc = ListLocalLus(dir, &lus);
    if (rc != NODE_HOME_OK) return rc;
    return FindIn(
        lus, [&](const NODE_LOCAL_LU &d) { return strcmp(d.lu_name, luName) == 0; }, lu, found);
}

int FindLocalLuByAlias(const char *dir, const char *alias, NODE_LOCAL_LU *lu, int *found) {
    *found = 0;
    std::vector<NODE_LOCAL_LU> lus;
    int rc = ListLocalLus(dir, &lus);
    // An empty alias finds nothing, but the list is read first, so a read failure is still
    // reported.
    if (rc != NODE_HOME_OK || !alias[0]) return rc;
    return FindIn(
        lus, [&](const NODE_LOCAL_LU &d) { return strcmp(d.lu_alias, alias) == 0; }, lu, found);
}

int FindPartnerLu(const char *dir, const char *fqpluName, NODE_PARTNER_LU *lu, int *found) {
    *found = 0;
    std::vector<NODE_PARTNER_LU> lus;
    int rc = ListPartnerLus(dir, &lus);
    if (rc != NODE_HOME_OK) return rc;
    return FindIn(
        lus, [&](const NODE_PARTNER_LU &d) { return strcmp(d.fqplu_name, fqpluName) == 0; }, lu,
        found);
}

int FindPartnerLuByAlias(const char *dir, const char *alias, NODE_PARTNER_LU *lu, int *found) {
    *found = 0;
    std::vector<NODE_PARTNER_LU> lus;
    int rc = ListPartnerLus(dir, &lus);
    if (rc != NODE_HOME_OK) return rc;
    // HasAlias finds a partner by an alternate too, and turns an empty alias away, so no check is
    // needed here.
    return FindIn(
        lus, [&](const NODE_PARTNER_LU &d) { return HasAlias(d, alias); }, lu, found);
}

// Each name is a delete of its own, local ones first. The first failure ends the run: earlier
// deletes stay done and counted in *deleted, later names are not tried.
int DeleteLus(const char *dir, const std::vector<std::string> &localNames,
              const std::vector<std::string> &partnerNames, int *deleted) {
    *deleted = 0;
    for (const std::string &n : localNames) {
        int one = 0;
        if (int rc = DeleteLocalLu(dir, n.c_str(), &one); rc != NODE_HOME_OK) return rc;
        *deleted += one;
    }
    for (const std::string &n : partnerNames) {
        int one = 0;
        if (int rc = DeletePartnerLu(dir, n.c_str(), &one); rc != NODE_HOME_OK) return rc;
        *deleted += one;
    }
    return NODE_HOME_OK;
}

// The return code tells only whether the definitions could be read; on failure *results is empty.
// Otherwise it holds one answer a step, in order. A refused step does not end the trial, and later
// steps see the effect of earlier ones: from an empty list, define (A, x), define (B, x), delete
// A, define (B, x) has its second step refused and its fourth accepted.
int TrialLuSteps(const char *dir, const std::vector<NODE_LU_STEP> &steps,
                 std::vector<int> *results) {
    results->clear();
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NODE_PARTNER_LU> partners;
    int rc = ListLocalLus(dir, &locals);
    if (rc == NODE_HOME_OK) rc = ListPartnerLus(dir, &partners);
    if (rc != NODE_HOME_OK) return rc;
    for (const NODE_LU_STEP &s : steps) {
        // Stays the answer for an action that no case handles.
        int answer = NODE_HOME_BAD_ARGUMENT;
        switch (s.action) {
        case NODE_STEP_DEFINE_LOCAL:
            answer = TryDefineLocal(&locals, s.local);
            break;
        case NODE_STEP_DEFINE_PARTNER:
            answer = TryDefinePartner(&partners, s.partner);
            break;
        case NODE_STEP_DELETE_LOCAL:
            Remove(&locals,
                   [&](const NODE_LOCAL_LU &d) { return strcmp(d.lu_name, s.local.lu_name) == 0; });
            // Deleting a name that is not defined also counts as success.
            answer = NODE_HOME_OK;
            break;
        case NODE_STEP_DELETE_PARTNER:
            Remove(&partners, [&](const NODE_PARTNER_LU &d) {
                return strcmp(d.fqplu_name, s.partner.fqplu_name) == 0;
            });
            answer = NODE_HOME_OK;
            break;
        }
        results->push_back(answer);
    }
    return NODE_HOME_OK;
}
