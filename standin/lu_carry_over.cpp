// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// An older node home's definitions, one state-file line each, read once
// into the LU store when the store is made, in the order they were made.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/hex_text.h"
#include "standin/lu_db.h"
#include "standin/node_state.h"

namespace {

// Digits only, which keeps out the signs and blanks strtoul would accept, and at most three of
// them, so the number cannot overflow. "007" gives 7, "256" fails, and *v is set only on success.
int DecodeByte(const std::string &s, long long *v) {
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    unsigned long n = strtoul(s.c_str(), nullptr, 10);
    if (n > 255) return -1;
    *v = (long long)n;
    return 0;
}

int DecodeHex(const std::string &s, size_t n, std::string *bytes) {
    bytes->assign(n, '\0');
    return HexReadBytes(s.data(), s.size(), (unsigned char *)bytes->data(), n);
}

// The numbered aliases prefix_000 ... of a record, as many as countKey says.
int GetNumbered(const STATE_RECORD &r, const char *countKey, const char *prefix,
                std::vector<std::string> *aliases) {
    aliases->clear();
    long long n = 0;
    // An absent count means an empty list, not damage; a count that is there must decode.
    if (!r.count(countKey)) return 0;
    if (DecodeByte(GetStateField(r, countKey), &n) != 0) return -1;
    for (long long i = 0; i < n; ++i) {
        char key[32];
        // Three digits are enough for the highest count, 255. A count of 2 with prefix "alt_"
        // looks up alt_000 and alt_001.
        snprintf(key, sizeof key, "%s%03lld", prefix, i);
        // A gap in the numbering fails the record rather than shortening the list. A NUL inside an
        // alias is refused because EncodeAliasList ends each alias with one. An empty alias is
        // accepted.
        auto it = r.find(key);
        if (it == r.end() || it->second.size() > 8 ||
            memchr(it->second.data(), 0, it->second.size()))
            return -1;
        aliases->push_back(it->second);
    }
    return 0;
}

// Tests length and NULs alone; the characters are not held to the naming rules here.
bool IsName(const std::string &s, size_t max) {
    return !s.empty() && s.size() <= max && !memchr(s.data(), 0, s.size());
}

// Every field is decoded before the insert, so a damaged record adds no row. A name that occurs
// twice breaks the UNIQUE constraint, which LuStoreResult also reports as NODE_HOME_CORRUPT.
int CarryLocal(LU_DB *store, const STATE_RECORD &r) {
    long long nau = 0, external = 0, dns = 0;
    std::string link, model;
    std::string name = GetStateField(r, "name"), alias = GetStateField(r, "alias");
    if (!IsName(name, 8) || !IsName(alias, 8) || DecodeByte(GetStateField(r, "nau"), &nau) != 0 ||
        DecodeByte(GetStateField(r, "external"), &external) != 0 ||
        DecodeByte(GetStateField(r, "dns"), &dns) != 0 ||
        DecodeHex(GetStateField(r, "link"), 8, &link) != 0 ||
        DecodeHex(GetStateField(r, "model"), 7, &model) != 0)
        return NODE_HOME_CORRUPT;
    // seq is left out: SQLite numbers each row after the largest one present, which keeps the
    // order of the records.
    LuStatement st(store, "INSERT INTO local_lu (name, alias, nau, external, link, model, dns)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // A bind that fails leaves its code in the statement; the later binds do nothing and Run
    // returns that code.
    st.Text(1, name).Text(2, alias).Int(3, nau).Int(4, external);
    st.Blob(5, link.data(), link.size()).Blob(6, model.data(), model.size()).Int(7, dns);
    return st.Run();
}

// Alternates are stored twice: as one list in the partner's row, and as single partner_alt rows
// that can be searched by alias. The address column is not filled, so it stays NULL, meaning not
// known.
int CarryPartner(LU_DB *store, const STATE_RECORD &r) {
    long long routing = 0;
    std::vector<std::string> alts, dropped;
    std::string name = GetStateField(r, "name"), alias = GetStateField(r, "alias");
    if (!IsName(name, 17) || !IsName(alias, 8) ||
        DecodeByte(GetStateField(r, "routing"), &routing) != 0 ||
        GetNumbered(r, "alts", "alt_", &alts) != 0 ||
        GetNumbered(r, "dropped", "drop_", &dropped) != 0)
        return NODE_HOME_CORRUPT;
    // Empty aliases keep their place in the list: "AB", "" and "C" become six bytes, AB NUL NUL C
    // NUL.
    std::string altColumn = EncodeAliasList(alts), dropColumn = EncodeAliasList(dropped);
    LuStatement st(store, "INSERT INTO partner_lu (name, alias, routing, alts, dropped)"
                          " VALUES (?1, ?2, ?3, ?4, ?5)");
    st.Text(1, name).Text(2, alias).Int(3, routing);
    st.Blob(4, altColumn.data(), altColumn.size()).Blob(5, dropColumn.data(), dropColumn.size());
    int rc = st.Run();
    long long owner = 0;
    if (rc == NODE_HOME_OK) {
        // The row id is the partner's seq. It must be read before the partner_alt inserts, which
        // would replace it with their own.
        LuStatement last(store, "SELECT last_insert_rowid()");
        rc = last.Step() == 1 ? NODE_HOME_OK : NODE_HOME_IO_ERROR;
        owner = last.ColumnInt(0);
    }
    // Dropped aliases get no partner_alt row, and empty alternates are left to the list column.
    for (size_t i = 0; rc == NODE_HOME_OK && i < alts.size(); ++i) {
        if (alts[i].empty()) continue;
        LuStatement alt(store, "INSERT INTO partner_alt (alias, owner) VALUES (?1, ?2)");
        rc = alt.Text(1, alts[i]).Int(2, owner).Run();
    }
    return rc;
}

} // namespace

// CreateStore calls this inside its write transaction: the first record that fails ends the loop,
// and the rollback takes back the rows already inserted.
int CarryOverLuFiles(LU_DB *store, const char *dir) {
    std::vector<STATE_RECORD> records;
    int rc = ReadStateFile(dir, NODE_LOCAL_LUS_FILE, &records);
    for (size_t i = 0; rc == NODE_HOME_OK && i < records.size(); ++i)
        rc = CarryLocal(store, records[i]);
    if (rc == NODE_HOME_OK) rc = ReadStateFile(dir, NODE_PARTNER_LUS_FILE, &records);
    for (size_t i = 0; rc == NODE_HOME_OK && i < records.size(); ++i)
        rc = CarryPartner(store, records[i]);
    return rc;
}

// Only ENOENT counts as absent. In doubt the answer is true, so that OpenLuStore does not show a
// reader an empty node when the files could not be looked at.
bool HasOlderLuFiles(const char *dir) {
    for (const char *file : {NODE_LOCAL_LUS_FILE, NODE_PARTNER_LUS_FILE}) {
        char path[NODE_PATH_LEN];
        struct stat st;
        if (FormStatePath(path, sizeof path, dir, file) != NODE_HOME_OK || lstat(path, &st) == 0 ||
            errno != ENOENT)
            return true;
    }
    return false;
}

// To be called only once the new store is in place, since until then these files hold the only
// lasting copy. A failed unlink is ignored: OpenLuStore does not consult the files while a store
// exists.
void RemoveCarriedLuFiles(const char *dir) {
    for (const char *file : {NODE_LOCAL_LUS_FILE, NODE_PARTNER_LUS_FILE}) {
        char path[NODE_PATH_LEN];
        struct stat st;
        // lstat does not follow links, so a link or a directory under one of these names is left
        // alone.
        if (FormStatePath(path, sizeof path, dir, file) == NODE_HOME_OK && lstat(path, &st) == 0 &&
            S_ISREG(st.st_mode))
            unlink(path);
    }
}
