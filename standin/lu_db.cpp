// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU store's database: opened only as a regular file inside the node
// home, its layout made (and an older home carried over) in one
// transaction, and every SQLite result turned into the node's own codes.
#include "standin/lu_db.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/monotonic_ms.h"
#include "base/sleep_ms.h"
#include "standin/node_state.h"

namespace {

// PRAGMA user_version of a store in this layout. Version 1 had no
// partner address: OpenLuStore brings it to this one in place.
const int storeVersion = 2;

// PRAGMA application_id of the node's store ("ZEPH"). Stores made before
// it was set carry 0, and get it from their first writer.
const int storeApplicationId = 0x5A455048;

// The SQLite file header (the first 100 bytes of the main file).
const size_t headerSize = 100;
const size_t headerVersionAt = 60, headerApplicationIdAt = 68;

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
int CheckStoreName(const char *path) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? NODE_HOME_OK : NODE_HOME_IO_ERROR;
    return S_ISREG(st.st_mode) ? NODE_HOME_OK : NODE_HOME_CORRUPT;
}

int CheckStoreNames(const char *dbPath) {
    int rc = CheckStoreName(dbPath);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (rc != NODE_HOME_OK) break;
        std::string side = std::string(dbPath) + suffix;
        rc = CheckStoreName(side.c_str());
    }
    return rc;
}

uint32_t BigEndian32(const unsigned char *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The size of the WAL beside the store, 0 when there is none.
long long WalSize(const std::string &walPath) {
    struct stat st;
    return lstat(walPath.c_str(), &st) == 0 ? (long long)st.st_size : 0;
}

// The WAL header alone (32 bytes) holds no transaction.
const long long walHeaderSize = 32;

// A WAL is made after the main file it belongs to. One older than the
// main file beside it belongs to a file that was there before: SQLite,
// which knows a WAL by its name alone, would lay its pages over the new
// file. Where the file system keeps no birth time, this is not seen.
bool WalOlderThanStore(const char *path, const std::string &walPath) {
    struct statx mainSt, walSt;
    if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &mainSt) != 0 ||
        statx(AT_FDCWD, walPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &walSt) != 0 ||
        !(mainSt.stx_mask & STATX_BTIME) || !(walSt.stx_mask & STATX_BTIME))
        return false;
    const statx_timestamp &m = mainSt.stx_btime, &w = walSt.stx_btime;
    return m.tv_sec > w.tv_sec || (m.tv_sec == w.tv_sec && m.tv_nsec > w.tv_nsec);
}

// The main file looked at before SQLite opens it: an SQLite file whose
// first page is there (a store has its layout in the main file from its
// first commit; only a store of an earlier release may have kept it in its
// WAL alone), and no WAL of another file beside it. An empty file, a file
// of another kind, a blank first page without a WAL to fill it, are
// damage: never read as a store without definitions.
int CheckMainFile(const char *path, const std::string &walPath) {
    int fd = OpenStateFile(path, O_RDONLY, 0);
    if (fd < 0) return errno == EINVAL || errno == ELOOP ? NODE_HOME_CORRUPT : NODE_HOME_IO_ERROR;
    unsigned char header[headerSize];
    ssize_t got;
    do {
        got = pread(fd, header, sizeof header, 0);
    } while (got < 0 && errno == EINTR);
    close(fd);
    if (got < 0) return NODE_HOME_IO_ERROR;
    if ((size_t)got < sizeof header || memcmp(header, "SQLite format 3", 16) != 0)
        return NODE_HOME_CORRUPT;
    const long long wal = WalSize(walPath);
    if (BigEndian32(header + headerVersionAt) == 0 &&
        BigEndian32(header + headerApplicationIdAt) == 0 && wal <= walHeaderSize)
        return NODE_HOME_CORRUPT;
    if (wal > walHeaderSize && WalOlderThanStore(path, walPath)) return NODE_HOME_CORRUPT;
    return NODE_HOME_OK;
}

int ReadPragma(sqlite3 *db, const char *pragma, int *value) {
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, pragma, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *value = sqlite3_column_int(st, 0);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return LuStoreResult(rc);
}

int ReadVersion(sqlite3 *db, int *version) {
    return ReadPragma(db, "PRAGMA user_version", version);
}

// The schema's entries, one text each, in order.
int ReadSchema(sqlite3 *db, std::vector<std::string> *entries) {
    entries->clear();
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT type || '|' || name || '|' || tbl_name || '|' || "
                                "coalesce(sql, '') FROM sqlite_schema ORDER BY type, name",
                                -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(st, 0);
        entries->push_back(text ? (const char *)text : "");
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return LuStoreResult(rc);
}

// The schema of a store of this version, as a store made by this node
// has it: the layout made in a database of its own, its entries read back.
int ExpectedSchema(int version, std::vector<std::string> *entries) {
    std::string sql = schema;
    if (version == 1) {
        const std::string address = ", address TEXT";
        sql.erase(sql.find(address), address.size());
    }
    sqlite3 *db = nullptr;
    int rc = LuStoreResult(
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
    if (rc == NODE_HOME_OK) rc = Exec(db, sql.c_str());
    if (rc == NODE_HOME_OK) rc = ReadSchema(db, entries);
    sqlite3_close_v2(db);
    return rc;
}

// Rows the node's rules never let in: an alias of two LUs of a kind.
const char *const aliasesTwice[] = {
    "SELECT 1 FROM local_lu GROUP BY alias HAVING count(*) > 1 LIMIT 1",
    "SELECT 1 FROM partner_lu GROUP BY alias HAVING count(*) > 1 LIMIT 1",
    "SELECT 1 FROM partner_alt a JOIN partner_lu p ON p.alias = a.alias AND p.seq <> a.owner LIMIT "
    "1",
    "SELECT 1 FROM partner_alt a JOIN partner_alt b ON b.alias = a.alias AND b.owner <> a.owner"
    " LIMIT 1",
};

// A store is the node's by its application id, its version and its
// schema, entry for entry (a constraint dropped, a trigger or a view
// planted, a table of another shape: not the node's), and by rows its
// rules allow. Anything else is damage, never read and never written.
int RecogniseStoreIn(LU_DB *store, int *version, int *applicationId) {
    int rc = ReadVersion(store->db, version);
    if (rc == NODE_HOME_OK) rc = ReadPragma(store->db, "PRAGMA application_id", applicationId);
    if (rc != NODE_HOME_OK) return rc;
    if ((*version != 1 && *version != storeVersion) ||
        (*applicationId != storeApplicationId && *applicationId != 0))
        return NODE_HOME_CORRUPT;
    std::vector<std::string> expected, found;
    rc = ExpectedSchema(*version, &expected);
    if (rc == NODE_HOME_OK) rc = ReadSchema(store->db, &found);
    if (rc == NODE_HOME_OK && found != expected) rc = NODE_HOME_CORRUPT;
    for (const char *sql : aliasesTwice) {
        if (rc != NODE_HOME_OK) break;
        sqlite3_stmt *st = nullptr;
        int sqlRc = sqlite3_prepare_v2(store->db, sql, -1, &st, nullptr);
        if (sqlRc == SQLITE_OK) sqlRc = sqlite3_step(st);
        sqlite3_finalize(st);
        rc = sqlRc == SQLITE_ROW ? NODE_HOME_CORRUPT : LuStoreResult(sqlRc);
    }
    return rc;
}

// In one read transaction: a store that another process brings up to
// date meanwhile is seen before or after, never its version before and
// its schema after.
int RecogniseStore(LU_DB *store, int *version, int *applicationId) {
    int rc = Exec(store->db, "BEGIN");
    if (rc != NODE_HOME_OK) return rc;
    rc = RecogniseStoreIn(store, version, applicationId);
    Exec(store->db, rc == NODE_HOME_OK ? "COMMIT" : "ROLLBACK");
    return rc;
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

int OpenConnection(const char *name, int flags, LU_DB *store) {
    store->db = nullptr;
    store->inTransaction = 0;
    int rc = LuStoreResult(sqlite3_open_v2(
        name, &store->db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr));
    if (rc != NODE_HOME_OK) {
        CloseLuStore(store);
        return rc;
    }
    sqlite3_busy_timeout(store->db, NODE_LU_STORE_BUSY_MS);
    sqlite3_db_config(store->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(store->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return NODE_HOME_OK;
}

// A new store is made whole under a name of its own (its layout and an
// older home's definitions in its first commit, in the main file, then WAL
// mode) and put in place with link(2), which takes the name only where no
// file is: a store is never made over a file, and a process that comes
// meanwhile finds no store or the whole one. The older home's files go
// once the store holding their definitions is in place.
int CreateStore(const char *dir, const char *path) {
    char made[NODE_PATH_LEN];
    int n = snprintf(made, sizeof made, "%s.new-%ld", path, (long)getpid());
    if (n < 0 || (size_t)n >= sizeof made) return NODE_HOME_BAD_ARGUMENT;
    unlink(made); // a leftover of a process of this pid that died
    int fd = OpenStateFile(made, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return NODE_HOME_IO_ERROR;
    close(fd);
    LU_DB store;
    int rc = OpenConnection(made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, &store);
    if (rc == NODE_HOME_OK) rc = Exec(store.db, "PRAGMA page_size=1024");
    if (rc == NODE_HOME_OK) rc = Exec(store.db, "PRAGMA synchronous=FULL");
    if (rc == NODE_HOME_OK) rc = BeginLuWrite(&store);
    if (rc == NODE_HOME_OK) {
        rc = Exec(store.db, schema);
        if (rc == NODE_HOME_OK) rc = CarryOverLuFiles(&store, dir);
        char ids[96];
        snprintf(ids, sizeof ids, "PRAGMA application_id=%d; PRAGMA user_version=%d",
                 storeApplicationId, storeVersion);
        if (rc == NODE_HOME_OK) rc = Exec(store.db, ids);
        if (rc == NODE_HOME_OK)
            rc = CommitLuWrite(&store);
        else
            RollbackLuWrite(&store);
    }
    if (rc == NODE_HOME_OK) rc = Exec(store.db, "PRAGMA journal_mode=WAL");
    CloseLuStore(&store);
    bool placed = false;
    if (rc == NODE_HOME_OK) {
        if (link(made, path) == 0)
            placed = true;
        else if (errno != EEXIST)
            rc = NODE_HOME_IO_ERROR;
    }
    unlink(made);
    std::string side = std::string(made) + "-journal";
    unlink(side.c_str());
    if (placed) {
        char stateDir[NODE_PATH_LEN];
        if (FormHomePath(stateDir, sizeof stateDir, dir, NODE_STATE_DIR) == NODE_HOME_OK) {
            int dirFd = open(stateDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dirFd >= 0) {
                (void)fsync(dirFd);
                close(dirFd);
            }
        }
        RemoveCarriedLuFiles(dir);
    }
    return rc;
}

// A store of an earlier layout brought up to this one in one transaction
// (a process that comes meanwhile waits, then finds it done): version 1
// gains the partner address column, NULL in its rows (the address not
// known); a store made before the application id was set gets it.
int UpdateStore(LU_DB *store) {
    int rc = BeginLuWrite(store);
    if (rc != NODE_HOME_OK) return rc;
    int version = 0, applicationId = 0;
    rc = ReadVersion(store->db, &version);
    if (rc == NODE_HOME_OK) rc = ReadPragma(store->db, "PRAGMA application_id", &applicationId);
    if (rc == NODE_HOME_OK && version == 1) {
        rc = Exec(store->db, "ALTER TABLE partner_lu ADD COLUMN address TEXT");
        if (rc == NODE_HOME_OK) rc = Exec(store->db, "PRAGMA user_version=2");
    } else if (rc == NODE_HOME_OK && version != storeVersion) {
        rc = NODE_HOME_CORRUPT;
    }
    if (rc == NODE_HOME_OK && applicationId != storeApplicationId) {
        char id[48];
        snprintf(id, sizeof id, "PRAGMA application_id=%d", storeApplicationId);
        rc = Exec(store->db, id);
    }
    if (rc != NODE_HOME_OK) {
        RollbackLuWrite(store);
        return rc;
    }
    return CommitLuWrite(store);
}

int AddPartnerAddress(LU_DB *store) {
    return UpdateStore(store);
}

// The path as an SQLite URI (every byte but the unreserved ones escaped).
std::string FileUri(const char *path, const char *query) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char *p = (const unsigned char *)path; *p; ++p) {
        if (isalnum(*p) || strchr("/-._~", *p))
            uri += (char)*p;
        else {
            uri += '%';
            uri += hex[*p >> 4];
            uri += hex[*p & 15];
        }
    }
    return uri + "?" + query;
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A reader who may not write the node home, at a store without its WAL
// (its last connection closed it, or a client removed it): SQLite cannot
// make the -shm it needs, so the main file, which then holds every commit,
// is read as an immutable file and copied into memory. A writer that comes
// meanwhile writes its WAL, not the main file, until a checkpoint: a copy
// during which the main file did not change, with no WAL beside it, is a
// commit of the store as a whole; else it is made again.
int OpenSnapshot(const char *path, const std::string &walPath, LU_DB *store) {
    int rc = NODE_HOME_BUSY;
    for (int attempt = 0; attempt < 5 && rc == NODE_HOME_BUSY; ++attempt) {
        struct stat before, after;
        if (lstat(path, &before) != 0) return NODE_HOME_IO_ERROR;
        LU_DB file;
        rc = OpenConnection(FileUri(path, "immutable=1").c_str(),
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, &file);
        int version = 0, applicationId = 0;
        if (rc == NODE_HOME_OK) rc = RecogniseStore(&file, &version, &applicationId);
        file.version = version;
        if (rc == NODE_HOME_OK) rc = CopyLuStoreToMemory(&file, store);
        CloseLuStore(&file);
        if (rc == NODE_HOME_OK &&
            (lstat(path, &after) != 0 || !SameFile(before, after) || WalSize(walPath) > 0)) {
            CloseLuStore(store);
            rc = NODE_HOME_BUSY;
        }
    }
    if (rc == NODE_HOME_OK) store->snapshot = true;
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
    store->snapshot = false;
    if (!dir) return NODE_HOME_BAD_ARGUMENT;
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    char stateDir[NODE_PATH_LEN], path[NODE_PATH_LEN];
    if (FormHomePath(stateDir, sizeof stateDir, dir, NODE_STATE_DIR) != NODE_HOME_OK ||
        FormStatePath(path, sizeof path, dir, NODE_LU_STORE_FILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    const std::string walPath = std::string(path) + "-wal";
    struct stat st;
    if (lstat(path, &st) != 0) {
        if (errno != ENOENT) return NODE_HOME_IO_ERROR;
        // A reader of a home that has never held a definition finds none,
        // and needs no write access to find it.
        if (use == LU_STORE_READ && !HasOlderLuFiles(dir)) return NODE_HOME_OK;
        if (mkdir(stateDir, 0755) != 0 && errno != EEXIST) return NODE_HOME_IO_ERROR;
        if ((rc = CheckStoreNames(path)) != NODE_HOME_OK) return rc;
        if ((rc = CreateStore(dir, path)) != NODE_HOME_OK) return rc;
    }
    if ((rc = CheckStoreNames(path)) != NODE_HOME_OK) return rc;
    if ((rc = CheckMainFile(path, walPath)) != NODE_HOME_OK) return rc;
    // A reader who may not write the store (a user who may look at the
    // node, not change it) reads it as it is.
    const bool readOnly = use == LU_STORE_READ && access(path, W_OK) != 0 &&
                          (errno == EACCES || errno == EROFS || errno == EPERM);
    if (readOnly && WalSize(walPath) == 0 && access(stateDir, W_OK) != 0)
        return OpenSnapshot(path, walPath, store);
    // No link, and never a file made: the store is there, or this fails.
    rc = OpenConnection(
        path, (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW,
        store);
    if (rc != NODE_HOME_OK) return rc;
    // Not at every verb's close: see KeepWalShort.
    sqlite3_db_config(store->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_hook(store->db, KeepWalShort, nullptr);
    int version = 0, applicationId = 0;
    rc = Exec(store->db, "PRAGMA synchronous=FULL");
    if (rc == NODE_HOME_OK && !readOnly) rc = Exec(store->db, walLimitPragma);
    if (rc == NODE_HOME_OK) rc = RecogniseStore(store, &version, &applicationId);
    store->version = version;
    // An earlier layout brought up to date; one that cannot be written (a
    // reader without write access) is read as it is, its partner addresses
    // not known (store->version stays 1).
    bool update = version != storeVersion || applicationId != storeApplicationId;
    if (rc == NODE_HOME_OK && update &&
        !(readOnly || sqlite3_db_readonly(store->db, "main") == 1)) {
        rc = UpdateStore(store);
        if (rc == NODE_HOME_OK) store->version = storeVersion;
    }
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
