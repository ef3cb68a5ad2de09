// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's LU definitions and their rules, on the LU store: each verb one
// transaction, each rule one indexed lookup. A trial runs the same steps
// and rolls them back.
#include "standin/lu_store.h"

#include <string.h>

#include "standin/lu_db.h"
#include "standin/node_state.h"

namespace {

const char localColumns[] = "SELECT name, alias, nau, external, link, model, dns FROM local_lu";
// A store of the first layout, read by one that may not bring it up to
// date, has no address column: its addresses are not known (NULL).
std::string PartnerColumns(const LU_DB *store) {
    return HasPartnerAddresses(store)
               ? "SELECT seq, name, alias, routing, alts, address FROM partner_lu"
               : "SELECT seq, name, alias, routing, alts, NULL FROM partner_lu";
}

int TakeLocal(const LuStatement &st, NODE_LOCAL_LU *lu) {
    *lu = NODE_LOCAL_LU{};
    std::string link = st.ColumnBlob(4), model = st.ColumnBlob(5);
    long long nau = st.ColumnInt(2), external = st.ColumnInt(3), dns = st.ColumnInt(6);
    if (CopyString(lu->lu_name, sizeof lu->lu_name, st.ColumnText(0)) != 0 ||
        CopyString(lu->lu_alias, sizeof lu->lu_alias, st.ColumnText(1)) != 0 ||
        link.size() != sizeof lu->host_link_name || model.size() != sizeof lu->lu_model_name ||
        nau < 0 || nau > 255 || external < 0 || external > 255 || dns < 0 || dns > 255)
        return NODE_HOME_CORRUPT;
    lu->nau_address = (uint8_t)nau;
    lu->external_support = (uint8_t)external;
    lu->register_to_dns = (uint8_t)dns;
    memcpy(lu->host_link_name, link.data(), link.size());
    memcpy(lu->lu_model_name, model.data(), model.size());
    return NODE_HOME_OK;
}

// Column 0 is the row's seq, which *seq receives when asked.
int TakePartner(const LuStatement &st, NodePartnerLu *lu, long long *seq = nullptr) {
    *lu = NodePartnerLu{};
    long long routing = st.ColumnInt(3);
    if (seq) *seq = st.ColumnInt(0);
    if (CopyString(lu->fqplu_name, sizeof lu->fqplu_name, st.ColumnText(1)) != 0 ||
        CopyString(lu->plu_alias, sizeof lu->plu_alias, st.ColumnText(2)) != 0 || routing < 0 ||
        routing > 255)
        return NODE_HOME_CORRUPT;
    lu->default_routing_preference = (uint8_t)routing;
    if (!st.ColumnIsNull(5)) {
        lu->address = st.ColumnText(5);
        if (lu->address.size() > NODE_PARTNER_ADDRESS_MAX) return NODE_HOME_CORRUPT;
        lu->address_known = 1;
    }
    return DecodeAliasList(st.ColumnBlob(4), &lu->alt_aliases);
}

// The one row a query by key finds: *found 0 when none.
template <typename LU, typename Take>
int FindOne(LU_DB *store, const std::string &sql, const std::string &key, LU *lu, int *found,
            Take take) {
    *found = 0;
    LuStatement st(store, sql.c_str());
    st.Text(1, key);
    int rc = st.Step();
    if (rc < 0) return -rc;
    if (rc == 0) return NODE_HOME_OK;
    rc = take(st, lu);
    *found = rc == NODE_HOME_OK;
    return rc;
}

int FindLocalIn(LU_DB *store, const char *column, const std::string &key, NODE_LOCAL_LU *lu,
                int *found) {
    return FindOne(store, std::string(localColumns) + " WHERE " + column + " = ?1", key, lu, found,
                   TakeLocal);
}

int FindPartnerByNameIn(LU_DB *store, const std::string &name, NodePartnerLu *lu, long long *seq,
                        int *found) {
    return FindOne(
        store, PartnerColumns(store) + " WHERE name = ?1", name, lu, found,
        [seq](const LuStatement &st, NodePartnerLu *p) { return TakePartner(st, p, seq); });
}

// The partner LU whose alias, or else one of whose alternate aliases, is
// alias; an empty alias names none.
int FindPartnerByAliasIn(LU_DB *store, const std::string &alias, NodePartnerLu *lu, long long *seq,
                         int *found) {
    *found = 0;
    if (alias.empty()) return NODE_HOME_OK;
    auto take = [seq](const LuStatement &st, NodePartnerLu *p) { return TakePartner(st, p, seq); };
    int rc =
        FindOne(store, PartnerColumns(store) + " WHERE alias = ?1 LIMIT 1", alias, lu, found, take);
    if (rc != NODE_HOME_OK || *found) return rc;
    return FindOne(store,
                   PartnerColumns(store) +
                       " WHERE seq = (SELECT owner FROM partner_alt WHERE alias = ?1 LIMIT 1)",
                   alias, lu, found, take);
}

bool Holds(const std::vector<std::string> &aliases, const std::string &alias) {
    for (const std::string &a : aliases)
        if (a == alias) return true;
    return false;
}

// A name may be defined once, with one alias, and an alias belongs to one
// name; the same name and alias again takes the other fields in place.
int DefineLocalIn(LU_DB *store, const NODE_LOCAL_LU &lu) {
    NODE_LOCAL_LU other;
    int found;
    int rc = FindLocalIn(store, "name", lu.lu_name, &other, &found);
    if (rc != NODE_HOME_OK) return rc;
    if (found && strcmp(other.lu_alias, lu.lu_alias) != 0) return NODE_HOME_NAME_DEFINED;
    bool redefine = found;
    if (!redefine) {
        rc = FindLocalIn(store, "alias", lu.lu_alias, &other, &found);
        if (rc != NODE_HOME_OK) return rc;
        if (found) return NODE_HOME_ALIAS_IN_USE;
    }
    LuStatement st(store, redefine ? "UPDATE local_lu SET nau = ?3, external = ?4, link = ?5,"
                                     " model = ?6, dns = ?7 WHERE name = ?1 AND alias = ?2"
                                   : "INSERT INTO local_lu (name, alias, nau, external, link,"
                                     " model, dns) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    st.Text(1, lu.lu_name).Text(2, lu.lu_alias).Int(3, lu.nau_address).Int(4, lu.external_support);
    st.Blob(5, lu.host_link_name, sizeof lu.host_link_name);
    st.Blob(6, lu.lu_model_name, sizeof lu.lu_model_name).Int(7, lu.register_to_dns);
    return st.Run();
}

// Among partner LUs an alias or alternate alias names one LU.
int CheckPartnerAliases(LU_DB *store, const NodePartnerLu &lu, long long self) {
    NodePartnerLu other;
    long long otherSeq = 0;
    int found;
    int rc = FindPartnerByAliasIn(store, lu.plu_alias, &other, &otherSeq, &found);
    if (rc != NODE_HOME_OK) return rc;
    if (found && otherSeq != self) return NODE_HOME_ALIAS_IN_USE;
    for (const std::string &alt : lu.alt_aliases) {
        // The alias may be the LU's own alternate alias elsewhere, another
        // LU's too: both lookups are needed.
        LuStatement byAlias(store, "SELECT seq FROM partner_lu WHERE alias = ?1 AND seq <> ?2"
                                   " UNION ALL SELECT owner FROM partner_alt"
                                   " WHERE alias = ?1 AND owner <> ?2 LIMIT 1");
        if (alt.empty()) continue;
        rc = byAlias.Text(1, alt).Int(2, self).Step();
        if (rc < 0) return -rc;
        if (rc == 1) return NODE_HOME_ALT_ALIAS_IN_USE;
    }
    return NODE_HOME_OK;
}

int DefinePartnerIn(LU_DB *store, const NodePartnerLu &lu) {
    if (lu.alt_aliases.size() > NODE_MAX_ALT_ALIASES) return NODE_HOME_BAD_ARGUMENT;
    for (const std::string &alt : lu.alt_aliases)
        if (alt == lu.plu_alias) return NODE_HOME_ALT_ALIAS_IS_ALIAS;
    NodePartnerLu previous;
    long long self = 0;
    int found;
    int rc = FindPartnerByNameIn(store, lu.fqplu_name, &previous, &self, &found);
    if (rc != NODE_HOME_OK) return rc;
    if (found && strcmp(previous.plu_alias, lu.plu_alias) != 0) return NODE_HOME_NAME_DEFINED;
    if (!found) self = 0; // no row has seq 0
    if ((rc = CheckPartnerAliases(store, lu, self)) != NODE_HOME_OK) return rc;

    // A redefinition keeps the alternate aliases it dropped beside it, so
    // the definer can say which.
    std::vector<std::string> dropped;
    if (found)
        for (const std::string &alt : previous.alt_aliases)
            if (!alt.empty() && !Holds(lu.alt_aliases, alt) && !Holds(dropped, alt))
                dropped.push_back(alt);
    std::string alts = EncodeAliasList(lu.alt_aliases), drops = EncodeAliasList(dropped);
    if (lu.address.size() > NODE_PARTNER_ADDRESS_MAX) return NODE_HOME_BAD_ARGUMENT;
    LuStatement st(store, found ? "UPDATE partner_lu SET routing = ?3, alts = ?4, dropped = ?5,"
                                  " address = ?6 WHERE name = ?1 AND alias = ?2"
                                : "INSERT INTO partner_lu (name, alias, routing, alts, dropped,"
                                  " address) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    st.Text(1, lu.fqplu_name).Text(2, lu.plu_alias).Int(3, lu.default_routing_preference);
    st.Blob(4, alts.data(), alts.size()).Blob(5, drops.data(), drops.size());
    if (lu.address_known)
        st.Text(6, lu.address);
    else
        st.Null(6);
    if ((rc = st.Run()) != NODE_HOME_OK) return rc;
    if (!found) {
        LuStatement last(store, "SELECT last_insert_rowid()");
        if ((rc = last.Step()) != 1) return rc < 0 ? -rc : NODE_HOME_IO_ERROR;
        self = last.ColumnInt(0);
    } else {
        LuStatement clear(store, "DELETE FROM partner_alt WHERE owner = ?1");
        if ((rc = clear.Int(1, self).Run()) != NODE_HOME_OK) return rc;
    }
    std::vector<std::string> added;
    for (const std::string &alt : lu.alt_aliases) {
        if (alt.empty() || Holds(added, alt)) continue;
        added.push_back(alt);
        LuStatement ins(store, "INSERT INTO partner_alt (alias, owner) VALUES (?1, ?2)");
        if ((rc = ins.Text(1, alt).Int(2, self).Run()) != NODE_HOME_OK) return rc;
    }
    return NODE_HOME_OK;
}

int DeleteLocalIn(LU_DB *store, const std::string &name, int *deleted) {
    LuStatement st(store, "DELETE FROM local_lu WHERE name = ?1");
    int rc = st.Text(1, name).Run();
    *deleted = rc == NODE_HOME_OK && LuStoreChanges(store) > 0;
    return rc;
}

int DeletePartnerIn(LU_DB *store, const std::string &name, int *deleted) {
    LuStatement alts(store, "DELETE FROM partner_alt WHERE owner IN"
                            " (SELECT seq FROM partner_lu WHERE name = ?1)");
    int rc = alts.Text(1, name).Run();
    *deleted = 0;
    if (rc != NODE_HOME_OK) return rc;
    LuStatement st(store, "DELETE FROM partner_lu WHERE name = ?1");
    rc = st.Text(1, name).Run();
    *deleted = rc == NODE_HOME_OK && LuStoreChanges(store) > 0;
    return rc;
}

// One transaction around body: committed when body gives NODE_HOME_OK and
// keep is set, else rolled back. A refusal by the node's rules is body's
// result too; nothing of it stays.
//
// A transaction that is never kept makes no store: in a home without one it
// runs on an empty store in memory, the node as it is; for a reader who may
// not write the store, on a copy of it in memory.
template <typename Body> int InWriteTransaction(const char *dir, bool keep, Body body) {
    LuStoreLease lease(dir, keep ? LU_STORE_WRITE : LU_STORE_READ);
    LU_DB empty;
    int rc = lease.Status();
    LU_DB *store = lease.Store();
    if (rc == NODE_HOME_OK && !store) {
        rc = OpenEmptyLuStore(&empty);
        store = &empty;
    } else if (rc == NODE_HOME_OK && !keep && LuStoreIsReadOnly(store)) {
        // A trial by a reader who may not write the store: on a copy.
        rc = CopyLuStoreToMemory(store, &empty);
        store = &empty;
    }
    if (rc == NODE_HOME_OK) rc = BeginLuWrite(store);
    if (rc == NODE_HOME_OK) {
        rc = body(store);
        if (rc == NODE_HOME_OK && keep)
            rc = CommitLuWrite(store);
        else
            RollbackLuWrite(store);
    }
    CloseLuStore(&empty);
    lease.Finish(rc);
    return rc;
}

// body on the store as one read; a home without a store yet holds no
// definition, and body is not run.
template <typename Body> int Reading(const char *dir, Body body) {
    LuStoreLease lease(dir, LU_STORE_READ);
    int rc = lease.Status();
    if (rc == NODE_HOME_OK && lease.Store()) rc = body(lease.Store());
    lease.Finish(rc);
    return rc;
}

} // namespace

int DefineLocalLu(const char *home, const NODE_LOCAL_LU *lu) {
    return InWriteTransaction(home, true, [lu](LU_DB *s) { return DefineLocalIn(s, *lu); });
}

int DefinePartnerLu(const char *home, const NodePartnerLu *lu) {
    return InWriteTransaction(home, true, [lu](LU_DB *s) { return DefinePartnerIn(s, *lu); });
}

int DeleteLocalLu(const char *dir, const char *luName, int *deleted) {
    if (!dir || !luName || !deleted) return NODE_HOME_BAD_ARGUMENT;
    *deleted = 0;
    int rc =
        InWriteTransaction(dir, true, [&](LU_DB *s) { return DeleteLocalIn(s, luName, deleted); });
    if (rc != NODE_HOME_OK) *deleted = 0;
    return rc;
}

int DeletePartnerLu(const char *dir, const char *fqpluName, int *deleted) {
    if (!dir || !fqpluName || !deleted) return NODE_HOME_BAD_ARGUMENT;
    *deleted = 0;
    int rc = InWriteTransaction(dir, true,
                                [&](LU_DB *s) { return DeletePartnerIn(s, fqpluName, deleted); });
    if (rc != NODE_HOME_OK) *deleted = 0;
    return rc;
}

int DeleteLus(const char *dir, const std::vector<std::string> &localNames,
              const std::vector<std::string> &partnerNames, int *deleted) {
    if (!dir || !deleted) return NODE_HOME_BAD_ARGUMENT;
    *deleted = 0;
    int count = 0;
    int rc = InWriteTransaction(dir, true, [&](LU_DB *s) {
        int one = 0, rc2 = NODE_HOME_OK;
        for (size_t i = 0; rc2 == NODE_HOME_OK && i < localNames.size(); ++i, count += one)
            rc2 = DeleteLocalIn(s, localNames[i], &one);
        for (size_t i = 0; rc2 == NODE_HOME_OK && i < partnerNames.size(); ++i, count += one)
            rc2 = DeletePartnerIn(s, partnerNames[i], &one);
        return rc2;
    });
    if (rc == NODE_HOME_OK) *deleted = count;
    return rc;
}

int RunLuStepsFrom(const char *dir, size_t count, const LuStepSource &source,
                   std::vector<int> *results, bool keep, bool allOrNone) {
    if (!dir || !results) return NODE_HOME_BAD_ARGUMENT;
    results->clear();
    std::vector<int> codes;
    codes.reserve(count);
    bool refused = false;
    int rc = InWriteTransaction(dir, keep, [&](LU_DB *s) {
        NodeLuStep step;
        for (size_t i = 0; i < count; i++) {
            source(i, &step);
            int code, deleted;
            switch (step.action) {
            case NODE_STEP_DEFINE_LOCAL:
                code = DefineLocalIn(s, step.local);
                break;
            case NODE_STEP_DEFINE_PARTNER:
                code = DefinePartnerIn(s, step.partner);
                break;
            case NODE_STEP_DELETE_LOCAL:
                code = DeleteLocalIn(s, step.local.lu_name, &deleted);
                break;
            case NODE_STEP_DELETE_PARTNER:
                code = DeletePartnerIn(s, step.partner.fqplu_name, &deleted);
                break;
            default:
                code = NODE_HOME_BAD_ARGUMENT;
                break;
            }
            // The store failing is no answer of the node's rules.
            if (code == NODE_HOME_IO_ERROR || code == NODE_HOME_CORRUPT || code == NODE_HOME_BUSY)
                return code;
            codes.push_back(code);
            refused = refused || code != NODE_HOME_OK;
        }
        return allOrNone && refused ? NODE_HOME_REFUSED : NODE_HOME_OK;
    });
    if (rc == NODE_HOME_OK || rc == NODE_HOME_REFUSED) *results = std::move(codes);
    return rc;
}

int RunLuSteps(const char *dir, const std::vector<NodeLuStep> &steps, std::vector<int> *results,
               bool keep) {
    return RunLuStepsFrom(
        dir, steps.size(), [&](size_t i, NodeLuStep *step) { *step = steps[i]; }, results, keep,
        false);
}

int CommitLuSteps(const char *dir, const std::vector<NodeLuStep> &steps,
                  std::vector<int> *results) {
    return RunLuStepsFrom(
        dir, steps.size(), [&](size_t i, NodeLuStep *step) { *step = steps[i]; }, results, true,
        true);
}

int TrialLuSteps(const char *dir, const std::vector<NodeLuStep> &steps, std::vector<int> *results) {
    return RunLuSteps(dir, steps, results, false);
}

int ClearLuStore(const char *dir) {
    // An older home's files, damaged or not, hold definitions being erased.
    RemoveCarriedLuFiles(dir);
    return InWriteTransaction(dir, true, [](LU_DB *s) {
        int rc = LuStatement(s, "DELETE FROM partner_alt").Run();
        if (rc == NODE_HOME_OK) rc = LuStatement(s, "DELETE FROM partner_lu").Run();
        if (rc == NODE_HOME_OK) rc = LuStatement(s, "DELETE FROM local_lu").Run();
        return rc;
    });
}

int ListLocalLus(const char *dir, std::vector<NODE_LOCAL_LU> *lus) {
    if (!dir || !lus) return NODE_HOME_BAD_ARGUMENT;
    lus->clear();
    int rc = Reading(dir, [lus](LU_DB *s) {
        LuStatement st(s, (std::string(localColumns) + " ORDER BY seq").c_str());
        int step;
        while ((step = st.Step()) == 1) {
            lus->emplace_back();
            int rc2 = TakeLocal(st, &lus->back());
            if (rc2 != NODE_HOME_OK) return rc2;
        }
        return -step;
    });
    if (rc != NODE_HOME_OK) lus->clear();
    return rc;
}

int ListPartnerLus(const char *dir, std::vector<NodePartnerLu> *lus) {
    if (!dir || !lus) return NODE_HOME_BAD_ARGUMENT;
    lus->clear();
    int rc = Reading(dir, [lus](LU_DB *s) {
        LuStatement st(s, (PartnerColumns(s) + " ORDER BY seq").c_str());
        int step;
        while ((step = st.Step()) == 1) {
            lus->emplace_back();
            int rc2 = TakePartner(st, &lus->back());
            if (rc2 != NODE_HOME_OK) return rc2;
        }
        return -step;
    });
    if (rc != NODE_HOME_OK) lus->clear();
    return rc;
}

int FindLocalLu(const char *dir, const char *luName, NODE_LOCAL_LU *lu, int *found) {
    if (!dir || !luName || !lu || !found) return NODE_HOME_BAD_ARGUMENT;
    *found = 0;
    return Reading(dir, [&](LU_DB *s) { return FindLocalIn(s, "name", luName, lu, found); });
}

int FindLocalLuByAlias(const char *dir, const char *alias, NODE_LOCAL_LU *lu, int *found) {
    if (!dir || !alias || !lu || !found) return NODE_HOME_BAD_ARGUMENT;
    *found = 0;
    return Reading(dir, [&](LU_DB *s) { return FindLocalIn(s, "alias", alias, lu, found); });
}

int FindPartnerLu(const char *dir, const char *fqpluName, NodePartnerLu *lu, int *found) {
    if (!dir || !fqpluName || !lu || !found) return NODE_HOME_BAD_ARGUMENT;
    *found = 0;
    return Reading(dir,
                   [&](LU_DB *s) { return FindPartnerByNameIn(s, fqpluName, lu, nullptr, found); });
}

int FindPartnerLuByAlias(const char *dir, const char *alias, NodePartnerLu *lu, int *found) {
    if (!dir || !alias || !lu || !found) return NODE_HOME_BAD_ARGUMENT;
    *found = 0;
    return Reading(dir,
                   [&](LU_DB *s) { return FindPartnerByAliasIn(s, alias, lu, nullptr, found); });
}

int GetDroppedAltAliases(const char *dir, const char *fqpluName,
                         std::vector<std::string> *dropped) {
    if (!dir || !fqpluName || !dropped) return NODE_HOME_BAD_ARGUMENT;
    dropped->clear();
    return Reading(dir, [&](LU_DB *s) {
        LuStatement st(s, "SELECT dropped FROM partner_lu WHERE name = ?1");
        int step = st.Text(1, fqpluName).Step();
        if (step < 0) return -step;
        return step == 1 ? DecodeAliasList(st.ColumnBlob(0), dropped) : NODE_HOME_OK;
    });
}
