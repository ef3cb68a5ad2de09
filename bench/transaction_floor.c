/* SPDX-FileCopyrightText: The zeph authors */
/* SPDX-License-Identifier: Apache-2.0 */
/*
 * transaction_floor FILE LOCALS PARTNERS: the floor of an apply's changes,
 * the same rows inserted into a new SQLite database FILE in one
 * transaction, durable at its commit: the stand-in's tables and indexes
 * (names unique, aliases indexed), its page size, WAL and
 * synchronous=FULL, nothing else (no rule checked, no lookup). Prints the
 * seconds from the BEGIN to the COMMIT's return. FILE and its WAL are
 * removed after.
 */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int Exec(sqlite3 *db, const char *sql) {
    char *error = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &error) == SQLITE_OK) return 0;
    fprintf(stderr, "transaction_floor: %s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return -1;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: transaction_floor FILE LOCALS PARTNERS\n");
        return 2;
    }
    long locals = strtol(argv[2], NULL, 10), partners = strtol(argv[3], NULL, 10);
    if (locals < 0 || partners < 0 || locals > 10000000 || partners > 10000000) return 2;
    sqlite3 *db = NULL;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
    if (Exec(db, "PRAGMA page_size=1024") || Exec(db, "PRAGMA journal_mode=WAL") ||
        Exec(db, "PRAGMA synchronous=FULL") ||
        Exec(db, "CREATE TABLE local_lu (seq INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                 " alias TEXT NOT NULL, nau INTEGER NOT NULL, external INTEGER NOT NULL,"
                 " link BLOB NOT NULL, model BLOB NOT NULL, dns INTEGER NOT NULL);"
                 "CREATE INDEX local_lu_alias ON local_lu (alias);"
                 "CREATE TABLE partner_lu (seq INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                 " alias TEXT NOT NULL, routing INTEGER NOT NULL, alts BLOB NOT NULL,"
                 " dropped BLOB NOT NULL, address TEXT);"
                 "CREATE INDEX partner_lu_alias ON partner_lu (alias);"))
        return 1;
    sqlite3_stmt *local = NULL, *partner = NULL;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO local_lu (name, alias, nau, external, link, model, dns)"
                           " VALUES (?1, ?2, 0, 0, x'2020202020202020', x'20202020202020', 0)",
                           -1, &local, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO partner_lu (name, alias, routing, alts, dropped, address)"
                           " VALUES (?1, ?2, 0, x'', x'', '')",
                           -1, &partner, NULL) != SQLITE_OK)
        return 1;
    double t0 = Now();
    if (Exec(db, "BEGIN IMMEDIATE")) return 1;
    char name[24], alias[12];
    for (long i = 0; i < locals + partners; i++) {
        sqlite3_stmt *st = i < locals ? local : partner;
        long k = i < locals ? i : i - locals;
        snprintf(name, sizeof name, i < locals ? "L%06ld" : "NETA.P%06ld", k);
        snprintf(alias, sizeof alias, i < locals ? "A%06ld" : "B%06ld", k);
        sqlite3_bind_text(st, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, alias, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) return 1;
        sqlite3_reset(st);
    }
    if (Exec(db, "COMMIT")) return 1;
    double t1 = Now();
    sqlite3_finalize(local);
    sqlite3_finalize(partner);
    sqlite3_close(db);
    printf("%.6f\n", t1 - t0);
    char wal[4096];
    snprintf(wal, sizeof wal, "%s-wal", argv[1]);
    unlink(wal);
    snprintf(wal, sizeof wal, "%s-shm", argv[1]);
    unlink(wal);
    unlink(argv[1]);
    return 0;
}
