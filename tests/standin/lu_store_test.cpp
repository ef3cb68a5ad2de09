// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU store itself: an older home's definition files carried over once,
// a damaged store or file reported as such (never taken for an empty one),
// and a writer killed at any moment leaving a whole store and no debris.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "standin/lu_db.h"
#include "standin/lu_store.h"
#include "standin/node_home.h"
#include "standin/node_state.h"
#include "tests/standin/standin_support.h"

namespace fs = std::filesystem;

namespace {

// The slashes and NODE_STATE_DIR are joined by the compiler, which requires the macro to be a
// string literal.
std::string StatePath(const TempNodeHome &home, const char *name) {
    return home.dir + "/" NODE_STATE_DIR "/" + name;
}

// The lines an older node wrote: one local LU, two partner LUs, the second
// redefined with an alternate alias dropped.
void WriteOlderHome(const TempNodeHome &home) {
    // Link and model are written in hex, two digits a byte: 16 digits for the 8 link bytes and 14
    // for the 7 model bytes, which the carry-over test compares as "LINK1   " and "MODEL  ".
    ASSERT_EQ(WriteStateFile(home.dir.c_str(), NODE_LOCAL_LUS_FILE,
                             {{{"name", "LU1"},
                               {"alias", "A1"},
                               {"nau", "7"},
                               {"external", "1"},
                               {"link", "4c494e4b31202020"},
                               {"model", "4d4f44454c2020"},
                               {"dns", "0"}}}),
              NODE_HOME_OK);
    // The counts in alts and dropped tell how many numbered fields follow, and alt_001 shows that
    // an empty alias counts too. P2 stands before P1 so that a listing sorted by name can be told
    // from one in the order of definition.
    ASSERT_EQ(
        WriteStateFile(home.dir.c_str(), NODE_PARTNER_LUS_FILE,
                       {{{"name", "NETA.P2"}, {"alias", "P2"}, {"routing", "0"}, {"alts", "0"}},
                        {{"name", "NETA.P1"},
                         {"alias", "P1"},
                         {"routing", "2"},
                         {"alts", "2"},
                         {"alt_000", "X1"},
                         {"alt_001", ""},
                         {"dropped", "1"},
                         {"drop_000", "X0"}}}),
        NODE_HOME_OK);
}

TEST(LuStore, AnOlderHomeIsCarriedOverOnce) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    WriteOlderHome(home);

    std::vector<NODE_LOCAL_LU> locals;
    // A mere listing is enough to carry the old files over; no definition has to be made first.
    ASSERT_EQ(ListLocalLus(dir, &locals), NODE_HOME_OK);
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_STREQ(locals[0].lu_name, "LU1");
    EXPECT_STREQ(locals[0].lu_alias, "A1");
    EXPECT_EQ(locals[0].nau_address, 7);
    EXPECT_EQ(locals[0].external_support, 1);
    EXPECT_EQ(memcmp(locals[0].host_link_name, "LINK1   ", 8), 0);
    EXPECT_EQ(memcmp(locals[0].lu_model_name, "MODEL  ", 7), 0);

    std::vector<NodePartnerLu> partners;
    ASSERT_EQ(ListPartnerLus(dir, &partners), NODE_HOME_OK);
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_STREQ(partners[0].fqplu_name, "NETA.P2") << "in the order they were made";
    EXPECT_STREQ(partners[1].fqplu_name, "NETA.P1");
    EXPECT_EQ(partners[1].default_routing_preference, 2);
    EXPECT_EQ(partners[1].alt_aliases, (std::vector<std::string>{"X1", ""}));
    EXPECT_EQ(partners[1].address_known, 0) << "an older home's lines hold no address";
    std::vector<std::string> dropped;
    ASSERT_EQ(GetDroppedAltAliases(dir, "NETA.P1", &dropped), NODE_HOME_OK);
    EXPECT_EQ(dropped, std::vector<std::string>{"X0"});

    // The old files are gone, and the carried definitions keep their rules.
    EXPECT_FALSE(fs::exists(StatePath(home, NODE_LOCAL_LUS_FILE)));
    EXPECT_FALSE(fs::exists(StatePath(home, NODE_PARTNER_LUS_FILE)));
    NodePartnerLu taker{};
    strcpy(taker.fqplu_name, "NETB.P9");
    strcpy(taker.plu_alias, "P9");
    taker.alt_aliases = {"X1"};
    // X1 came over as an alternate of NETA.P1, so the rule that an alias names one partner must
    // hold for it as for one defined in the store.
    EXPECT_EQ(DefinePartnerLu(dir, &taker), NODE_HOME_ALT_ALIAS_IN_USE);

    // A file of the old name written later is no longer read.
    WriteOlderHome(home);
    ASSERT_EQ(ListLocalLus(dir, &locals), NODE_HOME_OK);
    EXPECT_EQ(locals.size(), 1u);
}

TEST(LuStore, AnOlderHomeThatCannotBeReadIsRefusedAndKept) {
    // The faults differ: a line that does not parse, a number above 255 where one byte is stored,
    // required fields left out, and a name of ten characters.
    const struct {
        const char *what;
        std::string line;
    } cases[] = {
        {"not a record", "name=LU1 alias\n"},
        {"a byte out of range", "alias=A1 dns=0 external=0 link=2020202020202020 "
                                "model=20202020202020 name=LU1 nau=300\n"},
        {"a field missing", "alias=A1 name=LU1\n"},
        {"a name too long", "alias=A1 dns=0 external=0 link=2020202020202020 "
                            "model=20202020202020 name=LU12345678 nau=1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempNodeHome home;
        std::string old = StatePath(home, NODE_LOCAL_LUS_FILE);
        // The temporary stream is destroyed at the end of this statement, so the file is closed
        // before the listing opens it.
        std::ofstream(old, std::ios::binary) << c.line;
        std::vector<NODE_LOCAL_LU> locals;
        EXPECT_EQ(ListLocalLus(home.dir.c_str(), &locals), NODE_HOME_CORRUPT);
        NODE_LOCAL_LU lu{};
        strcpy(lu.lu_name, "LU2");
        strcpy(lu.lu_alias, "A2");
        // A definition is refused as well. If it were to start a new store, the definitions in the
        // old file would be passed over from then on.
        EXPECT_EQ(DefineLocalLu(home.dir.c_str(), &lu), NODE_HOME_CORRUPT);
        EXPECT_EQ(ReadFile(old), c.line) << "left for the administrator to mend";
        // Or to erase with the other definitions.
        EXPECT_EQ(ResetNode(home.dir.c_str()), NODE_HOME_OK);
        // The reset has to remove the file without being able to read it; otherwise the listing
        // that follows would still report it as corrupt.
        EXPECT_FALSE(fs::exists(old));
        EXPECT_EQ(ListLocalLus(home.dir.c_str(), &locals), NODE_HOME_OK);
        EXPECT_TRUE(locals.empty());
    }
}

// A store as the first layout made it, holding partner NETA.OLD: no
// address column, user_version 1.
void MakeFirstLayoutStore(const TempNodeHome &home) {
    NodePartnerLu old{};
    strcpy(old.fqplu_name, "NETA.OLD");
    strcpy(old.plu_alias, "OLD");
    // The store is first made by the current code and then taken back to the earlier layout, so
    // everything but the column and the version is as the node writes it.
    ASSERT_EQ(DefinePartnerLu(home.dir.c_str(), &old), NODE_HOME_OK);
    LU_DB db;
    ASSERT_EQ(OpenLuStore(home.dir.c_str(), &db, LU_STORE_WRITE), NODE_HOME_OK);
    EXPECT_EQ(LuStatement(&db, "ALTER TABLE partner_lu DROP COLUMN address").Run(), NODE_HOME_OK);
    // The version goes back along with the column: it is what marks the store as one of the
    // earlier layout, to be brought up to date at a later opening.
    EXPECT_EQ(LuStatement(&db, "PRAGMA user_version=1").Run(), NODE_HOME_OK);
    EXPECT_EQ(LuStatement(&db, "PRAGMA wal_checkpoint(TRUNCATE)").Step(), 1);
    CloseLuStore(&db);
}

// Sets address_known whatever the address is, so an empty string here means a partner known to
// have no address.
NodePartnerLu PartnerWithAddress(const char *name, const char *alias, const char *address) {
    NodePartnerLu lu{};
    strcpy(lu.fqplu_name, name);
    strcpy(lu.plu_alias, alias);
    lu.address = address;
    lu.address_known = 1;
    return lu;
}

TEST(LuStore, AStoreOfTheFirstLayoutGainsTheAddressInPlace) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    MakeFirstLayoutStore(home);

    std::vector<NodePartnerLu> partners;
    // This listing meets a store of version 1 and must succeed on it; the version read further
    // down shows that the layout has been changed by then.
    ASSERT_EQ(ListPartnerLus(dir, &partners), NODE_HOME_OK);
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_STREQ(partners[0].fqplu_name, "NETA.OLD");
    EXPECT_EQ(partners[0].address_known, 0) << "made before the node kept addresses";
    EXPECT_EQ(partners[0].address, "");
    {
        LU_DB db;
        ASSERT_EQ(OpenLuStore(dir, &db, LU_STORE_READ), NODE_HOME_OK);
        long long version = 0;
        {
            // The statement lives in a scope of its own so that it is finalised before
            // CloseLuStore; SQLite does not fully close a connection that still has statements.
            LuStatement v(&db, "PRAGMA user_version");
            if (v.Step() == 1) version = v.ColumnInt(0);
        }
        EXPECT_EQ(version, 2);
        CloseLuStore(&db);
    }

    NodePartnerLu fresh = PartnerWithAddress("NETA.NEW", "NEW", "10.1.200.37");
    ASSERT_EQ(DefinePartnerLu(dir, &fresh), NODE_HOME_OK);
    // The same name and alias make this a redefinition of the old partner, which thereby goes from
    // no recorded address to a known one.
    NodePartnerLu again = PartnerWithAddress("NETA.OLD", "OLD", "old.example.org");
    ASSERT_EQ(DefinePartnerLu(dir, &again), NODE_HOME_OK);
    NodePartnerLu got;
    int found = 0;
    ASSERT_EQ(FindPartnerLu(dir, "NETA.NEW", &got, &found), NODE_HOME_OK);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(got.address_known, 1);
    EXPECT_EQ(got.address, "10.1.200.37");
    ASSERT_EQ(FindPartnerLuByAlias(dir, "OLD", &got, &found), NODE_HOME_OK);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(got.address, "old.example.org") << "a redefinition records the address";
}

long long StoreVersion(const char *dir) {
    LU_DB db;
    long long version = -1;
    // A reader's opening: it changes no layout the test has not changed.
    if (OpenLuStore(dir, &db, LU_STORE_READ) != NODE_HOME_OK) return -1;
    {
        LuStatement v(&db, "PRAGMA user_version");
        if (v.Step() == 1) version = v.ColumnInt(0);
    }
    CloseLuStore(&db);
    return version;
}

TEST(LuStore, AReaderWhoMayNotWriteAFirstLayoutStoreReadsAndTriesIt) {
    // Only root can switch to another user id, which the child needs in order to lose its write
    // access.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to look as another user";
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    // Lets other users enter the home and read it, while writing stays with root.
    ASSERT_EQ(chmod(dir, 0755), 0);
    MakeFirstLayoutStore(home);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's own checks, as exit codes: gtest's are the parent's.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        std::vector<NodePartnerLu> partners;
        if (ListPartnerLus(dir, &partners) != NODE_HOME_OK) _exit(11);
        // The partner must be readable although its table has no address column; the address is
        // then reported as not known.
        if (partners.size() != 1 || partners[0].address_known) _exit(12);
        // The first step is free to succeed and the second asks for an alias that NETA.OLD holds,
        // so the expected results show that the trial works on the definitions of the real store.
        std::vector<NodeLuStep> steps(2);
        steps[0].action = NODE_STEP_DEFINE_PARTNER;
        steps[0].partner = PartnerWithAddress("NETA.NEW", "NEW", "10.0.0.1");
        steps[1].action = NODE_STEP_DEFINE_PARTNER;
        steps[1].partner = PartnerWithAddress("NETA.OTHER", "OLD", ""); // NETA.OLD's alias
        std::vector<int> results;
        // The run as a whole succeeds even though one step is refused; each step's outcome is in
        // results, in the order of the steps.
        if (RunLuSteps(dir, steps, &results, false) != NODE_HOME_OK) _exit(13);
        if (results != std::vector<int>{NODE_HOME_OK, NODE_HOME_ALIAS_IN_USE}) _exit(14);
        // Ends the child without running destructors or exit handlers, which belong to the
        // parent's copy of the test and its temporary home.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code means something only if the child ended by itself, so this is checked before
    // WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11-12 list, 13-14 trial";
    // Opened by root, who may write: even an opening for reading brings the store to version 2.
    EXPECT_EQ(StoreVersion(dir), 2) << "the next reader who may write brings it up to date";
}

TEST(LuStore, ProcessesThatMeetAFirstLayoutStoreLoseNothing) {
    TempNodeHome home;
    MakeFirstLayoutStore(home);
    // The writers start without waiting for one another, so several may find version 1 at the same
    // time. One of them has to change the layout, and the others must neither repeat the change
    // nor fail because of it.
    const int writers = 6;
    std::vector<pid_t> pids;
    for (int i = 0; i < writers; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string name = "NETA.P" + std::to_string(i), alias = "P" + std::to_string(i);
            NodePartnerLu lu = PartnerWithAddress(name.c_str(), alias.c_str(), "10.0.0.1");
            // The result of the definition becomes the exit code, which the parent compares with
            // NODE_HOME_OK.
            _exit(DefinePartnerLu(home.dir.c_str(), &lu));
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == NODE_HOME_OK) << status;
    }
    std::vector<NodePartnerLu> partners;
    ASSERT_EQ(ListPartnerLus(home.dir.c_str(), &partners), NODE_HOME_OK);
    // Six new partners and NETA.OLD make seven.
    ASSERT_EQ(partners.size(), (size_t)writers + 1);
    // Only NETA.OLD may be without a known address: strcmp gives 0 for it, so 0 is expected there
    // and 1 for the partners the writers defined.
    for (const NodePartnerLu &p : partners)
        EXPECT_EQ(p.address_known, strcmp(p.fqplu_name, "NETA.OLD") != 0) << p.fqplu_name;
}

// Spoils a store that holds one local LU.
void Garbage(const std::string &path) {
    // 8192 bytes of x have the size of a small database but not the header that SQLite looks for.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
}
// A SQLite header is 100 bytes long, so the file still starts like a database but has lost its
// pages.
void Truncated(const std::string &path) {
    fs::resize_file(path, 100);
}
// Writes a version that neither layout in these tests uses. The path is the store file inside the
// state directory, so two steps up give the home that OpenLuStore takes.
void OtherVersion(const std::string &path) {
    LU_DB db;
    std::string home = fs::path(path).parent_path().parent_path();
    ASSERT_EQ(OpenLuStore(home.c_str(), &db, LU_STORE_WRITE), NODE_HOME_OK);
    EXPECT_EQ(LuStatement(&db, "PRAGMA user_version=9").Run(), NODE_HOME_OK);
    CloseLuStore(&db);
}
// The file stays a sound database with the right version, so only a look at its tables can show
// the damage.
void TableMissing(const std::string &path) {
    LU_DB db;
    std::string home = fs::path(path).parent_path().parent_path();
    ASSERT_EQ(OpenLuStore(home.c_str(), &db, LU_STORE_WRITE), NODE_HOME_OK);
    EXPECT_EQ(LuStatement(&db, "DROP TABLE partner_lu").Run(), NODE_HOME_OK);
    EXPECT_EQ(LuStatement(&db, "DROP TABLE local_lu").Run(), NODE_HOME_OK);
    CloseLuStore(&db);
}

// SQL run on the store as any SQLite client would, past the node's checks;
// the client's close checkpoints it into the main file.
void RawSql(const std::string &path, const char *sql) {
    sqlite3 *db = nullptr;
    // The create flag is needed because some callers remove the file first and expect a new
    // database at the same path.
    ASSERT_EQ(
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    // The message stays null when the SQL succeeds, and sqlite3_free accepts null.
    sqlite3_free(err);
    sqlite3_close(db);
}
// To SQLite an empty file is a valid database without tables, so the store has to refuse it
// itself; otherwise it would pass for a new one and LU1 would be lost silently.
void Emptied(const std::string &path) {
    fs::resize_file(path, 0);
}
// A new database in the store's place: its first page blank, no WAL.
void Headless(const std::string &path) {
    fs::remove(path);
    RawSql(path, "PRAGMA page_size=1024; PRAGMA journal_mode=WAL");
}
// A sound database with somebody's data in it and user_version at its default of 0. It must be
// left alone, not furnished with the store's tables.
void Foreign(const std::string &path) {
    fs::remove(path);
    RawSql(path, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine')");
}
// Here the version is the right one and a table name matches, but the columns do not, so the
// version alone cannot prove that the store is the node's.
void ForeignOfOurVersion(const std::string &path) {
    fs::remove(path);
    RawSql(path, "CREATE TABLE local_lu (name TEXT); PRAGMA user_version=2");
}
// Edits the recorded table definition and no row, so the data still reads well; the loss of the
// rule shows only when the schema itself is compared.
void NotNullDropped(const std::string &path) {
    RawSql(path, "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = replace(sql,"
                 " 'alias TEXT NOT NULL', 'alias TEXT') WHERE name = 'local_lu'");
}
// The insert goes through, so the table does not stop a second LU with alias A1. The rule is the
// node's own, and the node has to find the breach in the rows.
void AliasTwice(const std::string &path) {
    RawSql(path, "INSERT INTO local_lu (name, alias, nau, external, link, model, dns)"
                 " VALUES ('LU9', 'A1', 0, 0, x'', x'', 0)");
}
// With this trigger the next local LU defined would wipe the table, the new row included, so the
// store must be refused before anything is written to it.
void TriggerPlanted(const std::string &path) {
    RawSql(path, "CREATE TRIGGER planted AFTER INSERT ON local_lu BEGIN"
                 " DELETE FROM local_lu; END");
}
// The store replaced by a copy of itself while its WAL, holding a
// definition the copy lacks, stays beside it.
void ReplacedBesideItsWal(const std::string &path) {
    std::string home = fs::path(path).parent_path().parent_path();
    std::string copy = path + ".copy";
    // Copied while the main file holds everything, before LU5 is defined, so the copy lacks LU5.
    fs::copy_file(path, copy);
    NODE_LOCAL_LU lu{};
    strcpy(lu.lu_name, "LU5");
    strcpy(lu.lu_alias, "A5");
    ASSERT_EQ(DefineLocalLu(home.c_str(), &lu), NODE_HOME_OK);
    // The header of a WAL takes 32 bytes, so a longer file shows that LU5 is in there and has not
    // been moved into the main file.
    ASSERT_GT(fs::file_size(path + "-wal"), 32u);
    usleep(20000); // a birth time after the WAL's
    fs::rename(copy, path);
}

// Reads the whole file as raw bytes, so that the store can be compared before and after the calls.
std::string Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LuStore, ADamagedStoreIsReportedNeverTakenForEmptyNorWritten) {
    const struct {
        const char *what;
        // Called with the path of the store file once LU1 is in it and checkpointed; each function
        // leaves one kind of damage behind.
        void (*spoil)(const std::string &path);
    } cases[] = {
        {"not a database", Garbage},
        {"cut short", Truncated},
        {"cut to nothing", Emptied},
        {"a first page left blank, without a WAL", Headless},
        {"a database of another program", Foreign},
        {"another program's of the store's version", ForeignOfOurVersion},
        {"another layout's version", OtherVersion},
        {"tables missing", TableMissing},
        {"a NOT NULL dropped", NotNullDropped},
        {"an alias of two LUs", AliasTwice},
        {"a trigger planted", TriggerPlanted},
        {"a WAL beside the file that replaced its own", ReplacedBesideItsWal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempNodeHome home;
        const char *dir = home.dir.c_str();
        NODE_LOCAL_LU lu{};
        strcpy(lu.lu_name, "LU1");
        strcpy(lu.lu_alias, "A1");
        ASSERT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_OK);
        // Everything in the main file, so that spoiling it spoils the store.
        {
            LU_DB db;
            ASSERT_EQ(OpenLuStore(dir, &db, LU_STORE_WRITE), NODE_HOME_OK);
            EXPECT_EQ(LuStatement(&db, "PRAGMA wal_checkpoint(TRUNCATE)").Step(), 1);
            CloseLuStore(&db);
        }
        const std::string path = StatePath(home, NODE_LU_STORE_FILE);
        c.spoil(path);
        // Taken after the damage was done, so the comparison at the end shows whether the calls
        // changed the damaged file, not whether it was mended.
        const std::string before = Bytes(path);
        std::vector<NODE_LOCAL_LU> locals;
        EXPECT_EQ(ListLocalLus(dir, &locals), NODE_HOME_CORRUPT);
        EXPECT_TRUE(locals.empty());
        int found = -1;
        EXPECT_EQ(FindLocalLu(dir, "LU1", &lu, &found), NODE_HOME_CORRUPT);
        // A name the store never held: if the damaged store were taken for an empty one, this
        // definition would go through and be written over what is left.
        strcpy(lu.lu_name, "LU2");
        EXPECT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_CORRUPT);
        int deleted = -1;
        EXPECT_EQ(DeleteLocalLu(dir, "LU1", &deleted), NODE_HOME_CORRUPT);
        // The flag started at -1, so a delete that fails must still report that nothing was
        // removed.
        EXPECT_EQ(deleted, 0);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both files, thousands of binary
        // bytes, on a failure.
        EXPECT_TRUE(Bytes(path) == before) << "the damaged store was written";
    }
}

// A store is made whole, in its main file: a copy of that file alone (no
// WAL, no -shm) holds the layout and what the last checkpoint put there.
TEST(LuStore, ANewStoreHasItsLayoutInTheMainFileFromItsFirstCommit) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    NODE_LOCAL_LU lu{};
    strcpy(lu.lu_name, "LU1");
    strcpy(lu.lu_alias, "A1");
    ASSERT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_OK);
    const std::string path = StatePath(home, NODE_LU_STORE_FILE);
    ASSERT_GT(fs::file_size(path + "-wal"), 32u) << "the definition is in the WAL alone";
    TempNodeHome other;
    fs::create_directories(other.dir + "/" NODE_STATE_DIR);
    // Only the main file is copied, without the WAL, so the second home sees just what was written
    // there directly.
    fs::copy_file(path, StatePath(other, NODE_LU_STORE_FILE));
    std::vector<NODE_LOCAL_LU> locals;
    // Success with an empty list is the point: the layout is there, or the store would be called
    // corrupt, and LU1 is absent because it was in the WAL alone.
    EXPECT_EQ(ListLocalLus(other.dir.c_str(), &locals), NODE_HOME_OK);
    EXPECT_TRUE(locals.empty());
    strcpy(lu.lu_name, "LU2");
    strcpy(lu.lu_alias, "A2");
    // The copy is a full store, ready to be written as well as read.
    EXPECT_EQ(DefineLocalLu(other.dir.c_str(), &lu), NODE_HOME_OK);
    EXPECT_EQ(ListLocalLus(other.dir.c_str(), &locals), NODE_HOME_OK);
    EXPECT_EQ(locals.size(), 1u);
}

TEST(LuStore, AWriterKilledAnyMomentLeavesAWholeStoreAndNoDebris) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    // The home is shared by all rounds, so each writer goes on with the store that the killed one
    // before it left.
    for (int round = 0; round < 5; ++round) {
        // Empties the output buffers before the fork, so the child does not inherit text that the
        // parent has yet to write.
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Runs until it is killed; the child ends by itself only if a definition fails, with
            // code 1.
            for (int i = 0;; ++i) {
                NodePartnerLu lu{};
                // Round 2 and i = 17 give NET2.P00017 with alias A200017 and alternate BA200017.
                // The round's digit keeps the rounds apart, and the remainders hold the numbers to
                // a fixed width so that the names fit.
                snprintf(lu.fqplu_name, sizeof lu.fqplu_name, "NET%d.P%05d", round % 10,
                         i % 100000);
                snprintf(lu.plu_alias, sizeof lu.plu_alias, "A%d%05d", round % 10, i % 100000);
                lu.alt_aliases = {std::string("B") + lu.plu_alias};
                if (DefinePartnerLu(dir, &lu) != NODE_HOME_OK) _exit(1);
            }
        }
        // The kill comes after 30, 50, 70, 90 and 110 milliseconds, so it strikes the writer at
        // different points of its work.
        usleep(30000 + round * 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Without this check a writer that stopped at its first error would look like one that was
        // killed, and the round would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";

        // Every definition whole: its alternate alias finds it.
        std::vector<NodePartnerLu> partners;
        ASSERT_EQ(ListPartnerLus(dir, &partners), NODE_HOME_OK);
        for (const NodePartnerLu &p : partners) {
            NodePartnerLu byAlt;
            int found = 0;
            // Looks the partner up by its alternate alias, which it was given in the same
            // definition. A partner stored without it would show that the kill had split a
            // definition in two.
            ASSERT_EQ(FindPartnerLuByAlias(dir, p.alt_aliases.at(0).c_str(), &byAlt, &found),
                      NODE_HOME_OK);
            ASSERT_EQ(found, 1) << p.fqplu_name;
            EXPECT_STREQ(byAlt.fqplu_name, p.fqplu_name);
        }
    }
    // Names the files that may be there, not ones that must be. Anything else, such as a temporary
    // file of a killed writer, fails the test.
    const std::set<std::string> known = {NODE_STATE_LOCK_FILE, NODE_CFG_FILE, NODE_LU_STORE_FILE,
                                         NODE_LU_STORE_WAL, NODE_LU_STORE_SHM};
    for (const fs::directory_entry &e : fs::directory_iterator(home.dir + "/" NODE_STATE_DIR))
        EXPECT_TRUE(known.count(e.path().filename().string())) << e.path();
}

} // namespace

// A user who may look at the node but not change it (the store is root's,
// 0644) reads the definitions and tries steps on a copy; a definition of
// theirs is refused and the store stays as it was.
TEST(LuStore, AReaderWhoMayNotWriteReadsAndTriesOnACopy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to look as another user";
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    ASSERT_EQ(chmod(dir, 0755), 0);
    NODE_LOCAL_LU lu{};
    strcpy(lu.lu_name, "LU1");
    strcpy(lu.lu_alias, "A1");
    ASSERT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_OK);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's own checks, as exit codes: gtest's are the parent's.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        std::vector<NODE_LOCAL_LU> locals;
        if (ListLocalLus(dir, &locals) != NODE_HOME_OK) _exit(11);
        if (locals.size() != 1 || strcmp(locals[0].lu_name, "LU1") != 0) _exit(12);
        // LU2 is free and must be accepted, while LU3 asks for the alias of LU1. The refusal shows
        // that the trial knows the definitions of the real store.
        std::vector<NodeLuStep> steps(2);
        steps[0].action = NODE_STEP_DEFINE_LOCAL;
        strcpy(steps[0].local.lu_name, "LU2");
        strcpy(steps[0].local.lu_alias, "A2");
        steps[1].action = NODE_STEP_DEFINE_LOCAL;
        strcpy(steps[1].local.lu_name, "LU3");
        strcpy(steps[1].local.lu_alias, "A1"); // LU1's alias: refused by the node's rules
        std::vector<int> results;
        if (RunLuSteps(dir, steps, &results, false) != NODE_HOME_OK) _exit(13);
        if (results.size() != 2 || results[0] != NODE_HOME_OK ||
            results[1] != NODE_HOME_ALIAS_IN_USE)
            _exit(14);
        // After the fork this is the child's own copy of lu, so the parent's is not changed.
        strcpy(lu.lu_name, "LU4");
        strcpy(lu.lu_alias, "A4");
        // Any result but success will do, as the test does not fix which error a user without
        // write access gets.
        if (DefineLocalLu(dir, &lu) == NODE_HOME_OK) _exit(15);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 setuid, 11-12 list, 13-14 trial, 15 a write that went through";
    std::vector<NODE_LOCAL_LU> locals;
    ASSERT_EQ(ListLocalLus(dir, &locals), NODE_HOME_OK);
    // Neither LU2 from the trial nor LU4 from the refused definition may have reached the real
    // store.
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_STREQ(locals[0].lu_name, "LU1");
}

// A reader who may not write the home, after another client removed the
// store's WAL and -shm (they come back with the next writer): it reads what
// the main file holds, and its trial runs, on a copy.
TEST(LuStore, AReaderWhoMayNotWriteReadsAStoreWithoutItsWalAndShm) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to look as another user";
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    ASSERT_EQ(chmod(dir, 0755), 0);
    // Defined and checkpointed in a child: this process keeps no connection.
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        NODE_LOCAL_LU lu{};
        strcpy(lu.lu_name, "LU1");
        strcpy(lu.lu_alias, "A1");
        if (DefineLocalLu(dir, &lu) != NODE_HOME_OK) _exit(1);
        LU_DB db;
        if (OpenLuStore(dir, &db, LU_STORE_WRITE) != NODE_HOME_OK) _exit(2);
        // LU1 has to be in the main file before the WAL is removed below, or it would be lost with
        // it.
        if (LuStatement(&db, "PRAGMA wal_checkpoint(TRUNCATE)").Step() != 1) _exit(3);
        CloseLuStore(&db);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string path = StatePath(home, NODE_LU_STORE_FILE);
    // A file that is already gone is no error for fs::remove, so it does not matter whether the
    // last close deleted these two.
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first: once the user id is no longer root's, the process may not
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        std::vector<NODE_LOCAL_LU> locals;
        if (ListLocalLus(dir, &locals) != NODE_HOME_OK) _exit(11);
        if (locals.size() != 1 || strcmp(locals[0].lu_name, "LU1") != 0) _exit(12);
        std::vector<NodeLuStep> steps(1);
        steps[0].action = NODE_STEP_DEFINE_LOCAL;
        strcpy(steps[0].local.lu_name, "LU3");
        strcpy(steps[0].local.lu_alias, "A1"); // LU1's alias
        std::vector<int> results;
        if (RunLuSteps(dir, steps, &results, false) != NODE_HOME_OK) _exit(13);
        // LU3 is refused for the alias of LU1, so the copy made for the trial must hold what the
        // main file held.
        if (results != std::vector<int>{NODE_HOME_ALIAS_IN_USE}) _exit(14);
        _exit(0);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11-12 list, 13-14 trial";
    // SQLite normally keeps a -shm file beside a store in WAL mode; this reader has to manage
    // without one, as it may not create files here.
    EXPECT_FALSE(fs::exists(path + "-shm")) << "the reader made no file";
}
