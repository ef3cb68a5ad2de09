// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's LU definitions: one state-file line per definition, checked
// against the others and appended under the state lock.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/hex_text.h"
#include "standin/lu_store.h"
#include "standin/node_state.h"

static std::string HexEncode(const unsigned char *p, size_t n) {
    std::string s(2 * n, '0');
    for (size_t i = 0; i < n; ++i)
        HexSpellByte(p[i], &s[2 * i]);
    return s;
}

static int HexDecode(const std::string &s, unsigned char *p, size_t n) {
    return HexReadBytes(s.data(), s.size(), p, n);
}

static int DecodeByte(const std::string &s, uint8_t *v) {
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    unsigned long n = strtoul(s.c_str(), nullptr, 10);
    if (n > 255) return -1;
    *v = (uint8_t)n;
    return 0;
}

static STATE_RECORD LocalToRecord(const NODE_LOCAL_LU &lu) {
    STATE_RECORD r;
    r["name"] = lu.lu_name;
    r["alias"] = lu.lu_alias;
    r["nau"] = std::to_string(lu.nau_address);
    r["external"] = std::to_string(lu.external_support);
    r["link"] = HexEncode(lu.host_link_name, sizeof lu.host_link_name);
    r["model"] = HexEncode(lu.lu_model_name, sizeof lu.lu_model_name);
    r["dns"] = std::to_string(lu.register_to_dns);
    return r;
}

static int RecordToLocal(const STATE_RECORD &r, NODE_LOCAL_LU *lu) {
    memset(lu, 0, sizeof *lu);
    if (CopyString(lu->lu_name, sizeof lu->lu_name, GetStateField(r, "name")) != 0 ||
        CopyString(lu->lu_alias, sizeof lu->lu_alias, GetStateField(r, "alias")) != 0 ||
        DecodeByte(GetStateField(r, "nau"), &lu->nau_address) != 0 ||
        DecodeByte(GetStateField(r, "external"), &lu->external_support) != 0 ||
        HexDecode(GetStateField(r, "link"), lu->host_link_name, sizeof lu->host_link_name) != 0 ||
        HexDecode(GetStateField(r, "model"), lu->lu_model_name, sizeof lu->lu_model_name) != 0 ||
        DecodeByte(GetStateField(r, "dns"), &lu->register_to_dns) != 0)
        return NODE_HOME_CORRUPT;
    return NODE_HOME_OK;
}

// prefix and a three-digit index: alt_000, drop_000.
static std::string NumberedKey(const char *prefix, unsigned i) {
    char key[32];
    snprintf(key, sizeof key, "%s%03u", prefix, i);
    return key;
}

static std::string AltKey(unsigned i) {
    return NumberedKey("alt_", i);
}

static STATE_RECORD PartnerToRecord(const NODE_PARTNER_LU &lu) {
    STATE_RECORD r;
    r["name"] = lu.fqplu_name;
    r["alias"] = lu.plu_alias;
    r["routing"] = std::to_string(lu.default_routing_preference);
    r["alts"] = std::to_string(lu.alt_aliases.size());
    for (unsigned i = 0; i < lu.alt_aliases.size(); ++i)
        r[AltKey(i)] = lu.alt_aliases[i];
    return r;
}

static int RecordToPartner(const STATE_RECORD &r, NODE_PARTNER_LU *lu) {
    *lu = NODE_PARTNER_LU{};
    uint8_t alts = 0;
    if (CopyString(lu->fqplu_name, sizeof lu->fqplu_name, GetStateField(r, "name")) != 0 ||
        CopyString(lu->plu_alias, sizeof lu->plu_alias, GetStateField(r, "alias")) != 0 ||
        DecodeByte(GetStateField(r, "routing"), &lu->default_routing_preference) != 0 ||
        DecodeByte(GetStateField(r, "alts"), &alts) != 0)
        return NODE_HOME_CORRUPT;
    for (unsigned i = 0; i < alts; ++i) {
        std::string key = AltKey(i);
        if (!r.count(key) || r.at(key).size() > 8) return NODE_HOME_CORRUPT;
        lu->alt_aliases.push_back(r.at(key));
    }
    return NODE_HOME_OK;
}

// Why a definition may not be added beside an existing one of another
// name: NODE_HOME_OK when it may.
typedef int (*CONFLICT_CHECK)(const STATE_RECORD &existing, const STATE_RECORD &wanted);

static int CheckLocalConflict(const STATE_RECORD &existing, const STATE_RECORD &wanted) {
    return GetStateField(existing, "alias") == GetStateField(wanted, "alias")
               ? NODE_HOME_ALIAS_IN_USE
               : NODE_HOME_OK;
}

// The alternate aliases of a partner record, empty ones included.
static std::vector<std::string> GetAltAliases(const STATE_RECORD &r, const char *countKey,
                                              const char *keyPrefix) {
    std::vector<std::string> alts;
    uint8_t n = 0;
    if (DecodeByte(GetStateField(r, countKey), &n) != 0) return alts;
    for (unsigned i = 0; i < n; ++i)
        alts.push_back(GetStateField(r, NumberedKey(keyPrefix, i).c_str()));
    return alts;
}

static bool HoldsAlias(const std::vector<std::string> &aliases, const std::string &alias) {
    for (const std::string &a : aliases)
        if (a == alias) return true;
    return false;
}

// One alias names one partner LU: its alias and its alternate aliases may
// be no alias or alternate alias of another. Empty alternate aliases name
// nothing.
static int CheckPartnerConflict(const STATE_RECORD &existing, const STATE_RECORD &wanted) {
    std::string alias = GetStateField(wanted, "alias");
    std::vector<std::string> taken = GetAltAliases(existing, "alts", "alt_");
    if (GetStateField(existing, "alias") == alias || HoldsAlias(taken, alias))
        return NODE_HOME_ALIAS_IN_USE;
    taken.push_back(GetStateField(existing, "alias"));
    for (const std::string &alt : GetAltAliases(wanted, "alts", "alt_"))
        if (!alt.empty() && HoldsAlias(taken, alt)) return NODE_HOME_ALT_ALIAS_IN_USE;
    return NODE_HOME_OK;
}

// Adds the definition, or replaces the one of the same name and alias,
// under the state lock; every stored line is checked on the way. *previous
// receives the replaced record (empty when the name is new).
template <typename LU, typename FromRecord>
static int DefineLu(const char *home, const char *file, STATE_RECORD record, FromRecord fromRecord,
                    CONFLICT_CHECK conflict, STATE_RECORD *previous,
                    void (*annotate)(STATE_RECORD *record, const STATE_RECORD &previous)) {
    const std::string name = GetStateField(record, "name");
    const std::string alias = GetStateField(record, "alias");
    int lockFd;
    int rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    std::vector<STATE_RECORD> records;
    rc = ReadStateFile(home, file, &records);
    size_t same = records.size();
    for (size_t i = 0; rc == NODE_HOME_OK && i < records.size(); ++i) {
        LU existing;
        rc = fromRecord(records[i], &existing);
        if (rc != NODE_HOME_OK) break;
        bool sameName = GetStateField(records[i], "name") == name;
        bool sameAlias = GetStateField(records[i], "alias") == alias;
        if (sameName && !sameAlias)
            rc = NODE_HOME_NAME_DEFINED;
        else if (sameName)
            same = i;
        else
            rc = conflict(records[i], record);
    }
    if (rc == NODE_HOME_OK) {
        previous->clear();
        if (same != records.size()) *previous = records[same];
        if (annotate) annotate(&record, *previous);
        if (same == records.size()) {
            records.push_back(record);
            rc = WriteStateFile(home, file, records);
        } else if (records[same] != record) {
            records[same] = record;
            rc = WriteStateFile(home, file, records);
        }
    }
    UnlockNodeState(lockFd);
    return rc;
}

int DefineLocalLu(const char *home, const NODE_LOCAL_LU *lu) {
    STATE_RECORD previous;
    return DefineLu<NODE_LOCAL_LU>(home, NODE_LOCAL_LUS_FILE, LocalToRecord(*lu), RecordToLocal,
                                   CheckLocalConflict, &previous, nullptr);
}

// A redefinition records the alternate aliases it dropped beside the
// definition ("dropped", "drop_NNN"), so that the definer can say which.
static void NoteDroppedAliases(STATE_RECORD *record, const STATE_RECORD &previous) {
    std::vector<std::string> kept = GetAltAliases(*record, "alts", "alt_");
    std::vector<std::string> dropped;
    for (const std::string &alt : GetAltAliases(previous, "alts", "alt_"))
        if (!alt.empty() && !HoldsAlias(kept, alt) && !HoldsAlias(dropped, alt))
            dropped.push_back(alt);
    for (unsigned i = 0; i < dropped.size(); ++i)
        (*record)[NumberedKey("drop_", i)] = dropped[i];
    if (!dropped.empty()) (*record)["dropped"] = std::to_string(dropped.size());
}

int DefinePartnerLu(const char *home, const NODE_PARTNER_LU *lu) {
    for (const std::string &alt : lu->alt_aliases)
        if (alt == lu->plu_alias) return NODE_HOME_ALT_ALIAS_IS_ALIAS;
    STATE_RECORD previous;
    return DefineLu<NODE_PARTNER_LU>(home, NODE_PARTNER_LUS_FILE, PartnerToRecord(*lu),
                                     RecordToPartner, CheckPartnerConflict, &previous,
                                     NoteDroppedAliases);
}

int GetDroppedAltAliases(const char *dir, const char *fqpluName,
                         std::vector<std::string> *dropped) {
    if (!dir || !fqpluName || !dropped) return NODE_HOME_BAD_ARGUMENT;
    dropped->clear();
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    std::vector<STATE_RECORD> records;
    rc = ReadStateFile(dir, NODE_PARTNER_LUS_FILE, &records);
    if (rc != NODE_HOME_OK) return rc;
    for (const STATE_RECORD &r : records)
        if (GetStateField(r, "name") == fqpluName) *dropped = GetAltAliases(r, "dropped", "drop_");
    return NODE_HOME_OK;
}

// Removes the definitions of name under the state lock; *deleted tells
// whether there was one.
static int DeleteLu(const char *dir, const char *file, const char *name, int *deleted) {
    if (!dir || !name || !deleted) return NODE_HOME_BAD_ARGUMENT;
    *deleted = 0;
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    int lockFd;
    if ((rc = LockNodeState(dir, &lockFd)) != NODE_HOME_OK) return rc;
    std::vector<STATE_RECORD> records, kept;
    rc = ReadStateFile(dir, file, &records);
    for (size_t i = 0; rc == NODE_HOME_OK && i < records.size(); ++i) {
        if (GetStateField(records[i], "name") == name)
            *deleted = 1;
        else
            kept.push_back(records[i]);
    }
    if (rc == NODE_HOME_OK && *deleted) rc = WriteStateFile(dir, file, kept);
    if (rc != NODE_HOME_OK) *deleted = 0;
    UnlockNodeState(lockFd);
    return rc;
}

int DeleteLocalLu(const char *dir, const char *luName, int *deleted) {
    return DeleteLu(dir, NODE_LOCAL_LUS_FILE, luName, deleted);
}

int DeletePartnerLu(const char *dir, const char *fqpluName, int *deleted) {
    return DeleteLu(dir, NODE_PARTNER_LUS_FILE, fqpluName, deleted);
}

template <typename LU, typename FromRecord>
static int ListLus(const char *dir, const char *file, std::vector<LU> *lus, FromRecord fromRecord) {
    if (!dir || !lus) return NODE_HOME_BAD_ARGUMENT;
    lus->clear();
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    std::vector<STATE_RECORD> records;
    rc = ReadStateFile(dir, file, &records);
    for (size_t i = 0; rc == NODE_HOME_OK && i < records.size(); ++i) {
        LU lu;
        rc = fromRecord(records[i], &lu);
        if (rc == NODE_HOME_OK) lus->push_back(lu);
    }
    if (rc != NODE_HOME_OK) lus->clear();
    return rc;
}

int ListLocalLus(const char *dir, std::vector<NODE_LOCAL_LU> *lus) {
    return ListLus(dir, NODE_LOCAL_LUS_FILE, lus, RecordToLocal);
}

int ListPartnerLus(const char *dir, std::vector<NODE_PARTNER_LU> *lus) {
    return ListLus(dir, NODE_PARTNER_LUS_FILE, lus, RecordToPartner);
}
