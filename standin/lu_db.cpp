// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU store's database: opened only as a regular file inside the node
// home, its layout made (and an older home carried over) in one
// transaction, and every SQLite result turned into the node's own codes.
#include "standin/lu_db.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/monotonic_ms.h"
#include "base/sleep_ms.h"
#include "standin/node_state.h"

namespace {

// PRAGMA user_version of a store in this layout. Version 1 had no
// partner address: OpenLuStore brings it to this one in place.
const int storeVersion = 2;

const char schema[] = "CREATE TABLE local_lu (seq INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                      " alias TEXT NOT NULL, nau INTEGER NOT NULL, external INTEGER NOT NULL,"
                      " link BLOB NOT NULL, model BLOB NOT NULL, dns INTEGER NOT NULL);"
                      "CREATE INDEX local_lu_alias ON local_lu (alias);"
                      "CREATE TABLE partner_lu (seq INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                      " alias TEXT NOT NULL, routing INTEGER NOT NULL, alts BLOB NOT NULL,"
                      " dropped BLOB NOT NULL, address TEXT);"
                      "CREATE INDEX partner_lu_alias ON partner_lu (alias);"
                      "CREATE TABLE partner_alt (alias TEXT NOT NULL, owner INTEGER NOT NULL);"
                      "CREATE INDEX partner_alt_alias ON partner_alt (alias);"
                      "CREATE INDEX partner_alt_owner ON partner_alt (owner);";

// The WAL's size kept past a checkpoint (512 KiB): room for the pages
// between two checkpoints (a frame is a 1 KiB page and its 24-byte
// header), with as much again to spare.
const char walLimitPragma[] = "PRAGMA journal_size_limit=524288";
static_assert(524288 >= 2 * NODE_LU_STORE_WAL_PAGES * (1024 + 24));
// The frames that fit in it.
#define NODE_LU_STORE_WAL_LIMIT_FRAMES (524288 / (1024 + 24))

int Exec(sqlite3 *db, const char *sql) {
    return LuStoreResult(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// Nothing but a regular file, or nothing, at a name of the store: SQLite
// would follow a link, and block on a FIFO for good.
int CheckStoreName(const char *path, bool mayCreate) {
    if (mayCreate) {
        int fd = OpenStateFile(path, O_RDWR | O_CREAT, 0644);
        if (fd < 0)
            return errno == EINVAL || errno == ELOOP ? NODE_HOME_CORRUPT : NODE_HOME_IO_ERROR;
        close(fd);
        return NODE_HOME_OK;
    }
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? NODE_HOME_OK : NODE_HOME_IO_ERROR;
    return S_ISREG(st.st_mode) ? NODE_HOME_OK : NODE_HOME_CORRUPT;
}

int CheckStoreNames(const char *dbPath, bool mayCreate) {
    int rc = CheckStoreName(dbPath, mayCreate);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (rc != NODE_HOME_OK) break;
        std::string side = std::string(dbPath) + suffix;
        rc = CheckStoreName(side.c_str(), false);
    }
    return rc;
}

int ReadVersion(sqlite3 *db, int *version) {
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *version = sqlite3_column_int(st, 0);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return LuStoreResult(rc);
}

// A process's first verb opens the store and rebuilds the WAL's index from
// the WAL, and a checkpoint copies what the WAL holds: left to grow, the
// WAL would make both cost as much as all the changes since the last
// checkpoint. Checkpointed once it holds a few dozen pages, it keeps that
// cost small and the same whatever the store holds. The checkpoint
// RESTARTs the WAL rather than truncating it: the next commits overwrite
// it from its start, so the file keeps its size and each commit's sync
// writes the frames alone, not the file's size too (what truncating, then
// growing the file again, cost every commit). journal_size_limit cuts back
// a WAL that one large transaction grew. A checkpoint that cannot run now
// (a reader on an older snapshot) is left to a later commit.
//
// A WAL that one large transaction grew past the limit is TRUNCATEd
// instead: its frames, all still valid after a restart until the next
// commit, would otherwise be read again by every process that opens the
// store meanwhile.
int KeepWalShort(void *, sqlite3 *db, const char *, int frames) {
    if (frames >= NODE_LU_STORE_WAL_PAGES)
        sqlite3_wal_checkpoint_v2(db, nullptr,
                                  frames > NODE_LU_STORE_WAL_LIMIT_FRAMES
                                      ? SQLITE_CHECKPOINT_TRUNCATE
                                      : SQLITE_CHECKPOINT_RESTART,
                                  nullptr, nullptr);
    return SQLITE_OK;
}

// A change of journal mode does not wait for the other processes that
// are opening the new store at the same moment: this waits for them.
int SetWalMode(sqlite3 *db) {
    uint64_t end = MonotonicMs() + NODE_LU_STORE_BUSY_MS;
    for (;;) {
        int rc = Exec(db, "PRAGMA journal_mode=WAL");
        if (rc != NODE_HOME_BUSY || MonotonicMs() >= end) return rc;
        SleepMs(5);
    }
}

// The layout and an older home's definitions, in the one transaction that
// makes the store: another process that comes meanwhile waits, then finds
// it made.
int MakeStore(LU_DB *store, const char *dir) {
    int rc = Exec(store->db, "PRAGMA page_size=1024");
    if (rc == NODE_HOME_OK) rc = SetWalMode(store->db);
    if (rc == NODE_HOME_OK) rc = BeginLuWrite(store);
    if (rc != NODE_HOME_OK) return rc;
    int version = 0;
    rc = ReadVersion(store->db, &version);
    bool made = false;
    if (rc == NODE_HOME_OK && version == 0) {
        rc = Exec(store->db, schema);
        if (rc == NODE_HOME_OK) rc = CarryOverLuFiles(store, dir);
        if (rc == NODE_HOME_OK) rc = Exec(store->db, "PRAGMA user_version=2");
        made = true;
    }
    if (rc != NODE_HOME_OK) {
        RollbackLuWrite(store);
        return rc;
    }
    rc = CommitLuWrite(store);
    if (rc == NODE_HOME_OK && made) RemoveCarriedLuFiles(dir);
    return rc;
}

// A version 1 store gains the partner address column, NULL in its rows
// (the address not known), in one transaction: a process that comes
// meanwhile waits, then finds it done.
int AddPartnerAddress(LU_DB *store) {
    int rc = BeginLuWrite(store);
    if (rc != NODE_HOME_OK) return rc;
    int version = 0;
    rc = ReadVersion(store->db, &version);
    if (rc == NODE_HOME_OK && version == 1) {
        rc = Exec(store->db, "ALTER TABLE partner_lu ADD COLUMN address TEXT");
        if (rc == NODE_HOME_OK) rc = Exec(store->db, "PRAGMA user_version=2");
    } else if (rc == NODE_HOME_OK && version != storeVersion) {
        rc = NODE_HOME_CORRUPT;
    }
    if (rc != NODE_HOME_OK) {
        RollbackLuWrite(store);
        return rc;
    }
    return CommitLuWrite(store);
}

// A store of version 1 brought up to date; one that cannot be written (a
// reader without write access) is read as it is, its partner addresses
// not known (store->version stays 1).
int UpgradeStore(LU_DB *store, int use) {
    if (use == LU_STORE_READ && sqlite3_db_readonly(store->db, "main") == 1) return NODE_HOME_OK;
    int rc = AddPartnerAddress(store);
    if (rc == NODE_HOME_OK) store->version = storeVersion;
    return rc;
}

} // namespace

int LuStoreResult(int sqliteRc) {
    switch (sqliteRc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return NODE_HOME_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return NODE_HOME_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR: // a table or column that is not there: not our layout
    case SQLITE_SCHEMA:
    case SQLITE_CONSTRAINT:
        return NODE_HOME_CORRUPT;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    default:
        return NODE_HOME_IO_ERROR;
    }
}

int OpenLuStore(const char *dir, LU_DB *store, int use) {
    store->db = nullptr;
    store->inTransaction = 0;
    if (!dir) return NODE_HOME_BAD_ARGUMENT;
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    char stateDir[NODE_PATH_LEN], path[NODE_PATH_LEN];
    if (FormHomePath(stateDir, sizeof stateDir, dir, NODE_STATE_DIR) != NODE_HOME_OK ||
        FormStatePath(path, sizeof path, dir, NODE_LU_STORE_FILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    // A reader of a home that has never held a definition finds none, and
    // needs no write access to find it.
    struct stat st;
    if (use == LU_STORE_READ && lstat(path, &st) != 0 && errno == ENOENT && !HasOlderLuFiles(dir))
        return NODE_HOME_OK;
    if (mkdir(stateDir, 0755) != 0 && errno != EEXIST) return NODE_HOME_IO_ERROR;
    // A reader who may not write the store (a user who may look at the
    // node, not change it) reads it as it is.
    const bool readOnly = use == LU_STORE_READ && access(path, W_OK) != 0 &&
                          (errno == EACCES || errno == EROFS || errno == EPERM);
    if ((rc = CheckStoreNames(path, !readOnly)) != NODE_HOME_OK) return rc;
    // No URI, no link, and never a file made by another name.
    int sqlRc =
        sqlite3_open_v2(path, &store->db,
                        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                            SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE,
                        nullptr);
    if (sqlRc != SQLITE_OK) {
        rc = LuStoreResult(sqlRc);
        CloseLuStore(store);
        return rc;
    }
    sqlite3_busy_timeout(store->db, NODE_LU_STORE_BUSY_MS);
    // Not at every verb's close: see KeepWalShort.
    sqlite3_db_config(store->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_hook(store->db, KeepWalShort, nullptr);
    sqlite3_db_config(store->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(store->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    int version = 0;
    rc = Exec(store->db, "PRAGMA synchronous=FULL");
    if (rc == NODE_HOME_OK && !readOnly) rc = Exec(store->db, walLimitPragma);
    if (rc == NODE_HOME_OK) rc = ReadVersion(store->db, &version);
    if (rc == NODE_HOME_OK && version == 0 && readOnly) {
        // Not made yet, and not ours to make: no definitions.
        CloseLuStore(store);
        return NODE_HOME_OK;
    }
    // Made here or by another process meanwhile: its layout is read again.
    if (rc == NODE_HOME_OK && version == 0) {
        rc = MakeStore(store, dir);
        if (rc == NODE_HOME_OK) rc = ReadVersion(store->db, &version);
    }
    store->version = version;
    if (rc == NODE_HOME_OK && version == 1)
        rc = UpgradeStore(store, use);
    else if (rc == NODE_HOME_OK && version != storeVersion)
        rc = NODE_HOME_CORRUPT;
    if (rc != NODE_HOME_OK) CloseLuStore(store);
    return rc;
}

int OpenEmptyLuStore(LU_DB *store) {
    store->db = nullptr;
    store->inTransaction = 0;
    int rc = LuStoreResult(sqlite3_open_v2(":memory:", &store->db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
    if (rc == NODE_HOME_OK) rc = Exec(store->db, schema);
    store->version = storeVersion;
    if (rc != NODE_HOME_OK) CloseLuStore(store);
    return rc;
}

bool HasPartnerAddresses(const LU_DB *store) {
    return store->version >= storeVersion;
}

int CopyLuStoreToMemory(LU_DB *from, LU_DB *to) {
    to->db = nullptr;
    to->inTransaction = 0;
    int rc = LuStoreResult(
        sqlite3_open_v2(":memory:", &to->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
    if (rc == NODE_HOME_OK) {
        sqlite3_backup *copy = sqlite3_backup_init(to->db, "main", from->db, "main");
        if (!copy)
            rc = LuStoreResult(sqlite3_errcode(to->db));
        else {
            int stepRc = sqlite3_backup_step(copy, -1);
            int endRc = sqlite3_backup_finish(copy);
            rc = LuStoreResult(stepRc == SQLITE_DONE ? endRc : stepRc);
        }
    }
    // A copy of a store of the first layout is brought up to date, so that
    // a trial runs the verbs as they run on a store of this one.
    to->version = from->version;
    if (rc == NODE_HOME_OK && to->version == 1) rc = AddPartnerAddress(to);
    if (rc == NODE_HOME_OK) to->version = storeVersion;
    if (rc != NODE_HOME_OK) CloseLuStore(to);
    return rc;
}

int LuStoreIsReadOnly(LU_DB *store) {
    return store->db && sqlite3_db_readonly(store->db, "main") == 1;
}

void CloseLuStore(LU_DB *store) {
    if (!store->db) return;
    if (store->inTransaction) RollbackLuWrite(store);
    for (auto &kept : store->statements)
        sqlite3_finalize(kept.second.stmt);
    store->statements.clear();
    sqlite3_close_v2(store->db);
    store->db = nullptr;
}

int BeginLuWrite(LU_DB *store) {
    int rc = Exec(store->db, "BEGIN IMMEDIATE");
    store->inTransaction = rc == NODE_HOME_OK;
    return rc;
}

int CommitLuWrite(LU_DB *store) {
    int rc = Exec(store->db, "COMMIT");
    if (rc != NODE_HOME_OK) RollbackLuWrite(store);
    store->inTransaction = 0;
    return rc;
}

void RollbackLuWrite(LU_DB *store) {
    if (sqlite3_get_autocommit(store->db) == 0) Exec(store->db, "ROLLBACK");
    store->inTransaction = 0;
}

long long LuStoreChanges(LU_DB *store) {
    return sqlite3_changes64(store->db);
}

LuStatement::LuStatement(LU_DB *store, const char *sql) {
    auto it = store->statements.find(sql);
    if (it != store->statements.end() && !it->second.inUse) {
        cached_ = &it->second;
        cached_->inUse = true;
        stmt_ = cached_->stmt;
        status_ = NODE_HOME_OK;
        return;
    }
    status_ = LuStoreResult(
        sqlite3_prepare_v3(store->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr));
    if (status_ == NODE_HOME_OK && it == store->statements.end()) {
        cached_ = &store->statements.emplace(sql, LU_CACHED_STATEMENT{stmt_, true}).first->second;
    }
}

LuStatement::~LuStatement() {
    if (!cached_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cached_->inUse = false;
}

LuStatement &LuStatement::Text(int i, const std::string &v) {
    if (status_ == NODE_HOME_OK)
        status_ =
            LuStoreResult(sqlite3_bind_text(stmt_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT));
    return *this;
}

LuStatement &LuStatement::Int(int i, long long v) {
    if (status_ == NODE_HOME_OK) status_ = LuStoreResult(sqlite3_bind_int64(stmt_, i, v));
    return *this;
}

LuStatement &LuStatement::Blob(int i, const void *p, size_t n) {
    if (status_ == NODE_HOME_OK)
        status_ = LuStoreResult(sqlite3_bind_blob(stmt_, i, n ? p : "", (int)n, SQLITE_TRANSIENT));
    return *this;
}

LuStatement &LuStatement::Null(int i) {
    if (status_ == NODE_HOME_OK) status_ = LuStoreResult(sqlite3_bind_null(stmt_, i));
    return *this;
}

int LuStatement::Step() {
    if (status_ != NODE_HOME_OK) return -status_;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return 1;
    if (rc == SQLITE_DONE) return 0;
    status_ = LuStoreResult(rc);
    return -status_;
}

int LuStatement::Run() {
    int rc = Step();
    return rc < 0 ? -rc : NODE_HOME_OK;
}

std::string LuStatement::ColumnText(int i) const {
    const unsigned char *p = sqlite3_column_text(stmt_, i);
    return p ? std::string((const char *)p, (size_t)sqlite3_column_bytes(stmt_, i)) : std::string();
}

long long LuStatement::ColumnInt(int i) const {
    return sqlite3_column_int64(stmt_, i);
}

std::string LuStatement::ColumnBlob(int i) const {
    const void *p = sqlite3_column_blob(stmt_, i);
    return p ? std::string((const char *)p, (size_t)sqlite3_column_bytes(stmt_, i)) : std::string();
}

bool LuStatement::ColumnIsNull(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

std::string EncodeAliasList(const std::vector<std::string> &aliases) {
    std::string s;
    for (const std::string &a : aliases) {
        s += a;
        s += '\0';
    }
    return s;
}

int DecodeAliasList(const std::string &column, std::vector<std::string> *aliases) {
    aliases->clear();
    size_t pos = 0;
    while (pos < column.size()) {
        size_t end = column.find('\0', pos);
        if (end == std::string::npos || end - pos > 8 || aliases->size() >= NODE_MAX_ALT_ALIASES)
            return NODE_HOME_CORRUPT;
        aliases->push_back(column.substr(pos, end - pos));
        pos = end + 1;
    }
    return NODE_HOME_OK;
}
