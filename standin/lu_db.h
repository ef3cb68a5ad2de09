// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * lu_db.h - the store of the node's LU definitions: an SQLite database in
 * <home>/state/lus.db, in WAL mode, every change one transaction made
 * durable (synchronous=FULL) before the verb returns. Internal to the
 * stand-in node.
 *
 * Tables: local_lu (seq, name, alias, the block's other fields),
 * partner_lu (seq, name, alias, routing, alts, dropped, address) and partner_alt
 * (alias, owner), one row a non-empty alternate alias; seq keeps the order
 * the definitions were made in. Names and aliases are indexed, so a define,
 * a delete and a lookup cost O(log n).
 *
 * A home of an older node keeps its definitions as lines in
 * state/local_lus and state/partner_lus: they are carried into the store
 * by the transaction that creates it, and the old files removed after.
 * A store of the first layout (user_version 1) had no partner address
 * column: it is added, NULL in the rows there (the address not known), in
 * one transaction by the first verb that opens the store.
 */
#ifndef ZEPH_STANDIN_LU_DB_H
#define ZEPH_STANDIN_LU_DB_H

#include <string>
#include <unordered_map>
#include <vector>

#include "standin/node_home.h"

struct sqlite3;
struct sqlite3_stmt;

#define NODE_LU_STORE_FILE "lus.db"
/* The files beside it that SQLite keeps (WAL mode), and the older home's
   files, one definition a line. */
#define NODE_LU_STORE_WAL NODE_LU_STORE_FILE "-wal"
#define NODE_LU_STORE_SHM NODE_LU_STORE_FILE "-shm"
#define NODE_LOCAL_LUS_FILE "local_lus"
#define NODE_PARTNER_LUS_FILE "partner_lus"

/* The WAL pages after which a commit checkpoints and empties it. */
#define NODE_LU_STORE_WAL_PAGES 128

/* How long a verb waits for another process's transaction. */
#define NODE_LU_STORE_BUSY_MS 10000

/* A statement prepared once a connection, kept for the next verb. */
typedef struct lu_cached_statement {
    sqlite3_stmt *stmt;
    bool inUse;
} LU_CACHED_STATEMENT;

typedef struct lu_db {
    sqlite3 *db = nullptr;
    int inTransaction = 0;
    int version = 0;       /* the store's layout (PRAGMA user_version) */
    bool snapshot = false; /* a copy in memory of the file, never kept */
    std::unordered_map<std::string, LU_CACHED_STATEMENT> statements = {}; /* by SQL text */
} LU_DB;

/* Opens the store of the node home dir (NODE_HOME_NOT_FOUND when dir holds
   no QV.INI). A store is made only where no file is, whole (its layout and
   an older home's definitions carried over in its first commit, in the
   main file) and put in place at once. A store is known by its
   application id, its version and its schema entry for entry, and by rows
   the node's rules allow: an empty file, a blank first page without a
   WAL, another program's database, an altered layout (a constraint
   dropped, a trigger planted), an alias of two LUs, a WAL older than the
   main file beside it, or a link or anything but a regular file at the
   store's names, is NODE_HOME_CORRUPT, neither read nor written. For
   LU_STORE_READ, a home with neither a store nor an older home's files is
   left as it is: NODE_HOME_OK with store->db NULL, a store without
   definitions; a store the caller may not write is opened read-only, and
   one without its WAL in a directory the caller may not write is read as
   a copy in memory (store->snapshot). */
#define LU_STORE_READ 0
#define LU_STORE_WRITE 1
int OpenLuStore(const char *dir, LU_DB *store, int use);
/* A store without definitions in memory, in the layout of OpenLuStore's. */
int OpenEmptyLuStore(LU_DB *store);
/* Whether the store has the partner address column: not so for a store
   of the first layout opened by a reader that may not write it. */
bool HasPartnerAddresses(const LU_DB *store);
/* A copy of the store from, in memory (a trial of a reader who may not
   write the store runs there). */
int CopyLuStoreToMemory(LU_DB *from, LU_DB *to);
/* Whether the store was opened read-only (LU_STORE_READ by a user who may
   not write it). */
int LuStoreIsReadOnly(LU_DB *store);
/* Rolls back a transaction left open, then closes. */
void CloseLuStore(LU_DB *store);

/* A write transaction (taken at once: readers go on, writers wait up to
   NODE_LU_STORE_BUSY_MS), its commit and its rollback. */
int BeginLuWrite(LU_DB *store);
int CommitLuWrite(LU_DB *store);
void RollbackLuWrite(LU_DB *store);

/* The NODE_HOME_* code for an SQLite result. */
int LuStoreResult(int sqliteRc);

/* A prepared statement of the store: prepared on its connection's first
   use of the SQL text and kept by the store (reset when it goes out of
   scope), or, while the kept one is in use, prepared for this use alone
   and finalized. */
class LuStatement {
  public:
    LuStatement(LU_DB *store, const char *sql);
    ~LuStatement();
    LuStatement(const LuStatement &) = delete;
    LuStatement &operator=(const LuStatement &) = delete;
    /* NODE_HOME_OK when prepared. */
    int Status() const { return status_; }
    LuStatement &Text(int i, const std::string &v);
    LuStatement &Int(int i, long long v);
    LuStatement &Blob(int i, const void *p, size_t n);
    LuStatement &Null(int i);
    /* 1 a row, 0 done, or a negative -NODE_HOME_* code. */
    int Step();
    /* Runs a statement that returns no row: NODE_HOME_* code. */
    int Run();
    std::string ColumnText(int i) const;
    long long ColumnInt(int i) const;
    std::string ColumnBlob(int i) const;
    bool ColumnIsNull(int i) const;

  private:
    sqlite3_stmt *stmt_ = nullptr;
    LU_CACHED_STATEMENT *cached_ = nullptr; /* the store's, when taken from it */
    int status_;
};

/*
 * The store of a node home for the length of one verb. A process that runs
 * many verbs (zephctl apply) keeps its connection from one verb to the
 * next, sparing each verb the opening, which reads and indexes the WAL
 * again: the connection kept is taken when no other thread of the process
 * uses it and the store is still the file it opened (same file, size and
 * time of change, the node home still a home), else a connection of the
 * verb's own is opened and closed. A connection is never used in a child
 * of the process that opened it.
 */
class LuStoreLease {
  public:
    LuStoreLease(const char *dir, int use);
    /* Ends the verb; a store that failed (I/O, damaged) is not kept. */
    ~LuStoreLease();
    LuStoreLease(const LuStoreLease &) = delete;
    LuStoreLease &operator=(const LuStoreLease &) = delete;
    /* NODE_HOME_OK when open; then Store() is NULL only for a reader of a
       home without a store (OpenLuStore). */
    int Status() const { return status_; }
    LU_DB *Store() { return store_; }
    /* The verb's result, to know whether the store failed. */
    void Finish(int rc) { result_ = rc; }

  private:
    LU_DB own_;
    LU_DB *store_ = nullptr;
    bool kept_ = false;
    int status_ = NODE_HOME_OK;
    int result_ = NODE_HOME_OK;
};

/* Rows changed by the last statement of the store. */
long long LuStoreChanges(LU_DB *store);

/* Alternate aliases as a column: each alias followed by a NUL (aliases are
   printable ASCII), an empty one as a lone NUL; none is the empty string. */
std::string EncodeAliasList(const std::vector<std::string> &aliases);
int DecodeAliasList(const std::string &column, std::vector<std::string> *aliases);

/* The definitions of an older home's state files, inserted into the store
   (in a transaction the caller holds); NODE_HOME_CORRUPT when a line is not
   in the node's format. */
int CarryOverLuFiles(LU_DB *store, const char *dir);
/* Whether the older home's files (or anything at their names) are there. */
bool HasOlderLuFiles(const char *dir);
/* Removes the older home's files (regular files only; anything else at
   their names stays, and keeps the store from being made): once the store
   holds their definitions, or when the definitions are erased anyway. */
void RemoveCarriedLuFiles(const char *dir);

#endif /* ZEPH_STANDIN_LU_DB_H */
