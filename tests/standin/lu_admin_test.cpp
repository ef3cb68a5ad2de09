// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's own LU administration: alternate aliases that name one partner
// LU, the record of what a redefinition dropped, deletion under the state
// lock, and a node home that init completes without touching what it has.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "node/APPCCFG.h"
#include "standin/lu_db.h"
#include "standin/lu_store.h"
#include "standin/node_home.h"
#include "standin/node_state.h"
#include "tests/standin/standin_support.h"

namespace {

// Builds a partner LU from defined initial values, so the address fields stay unset. The strings
// are copied without a length check and must fit their fields.
NodePartnerLu Partner(const char *name, const char *alias, std::vector<std::string> alts = {}) {
    NodePartnerLu lu{};
    strcpy(lu.fqplu_name, name);
    strcpy(lu.plu_alias, alias);
    lu.alt_aliases = alts;
    return lu;
}

// Returns the names in listing order. Some callers use only the count, to see whether a definition
// was added or refused.
std::vector<std::string> PartnerNames(const std::string &home) {
    std::vector<NodePartnerLu> lus;
    EXPECT_EQ(ListPartnerLus(home.c_str(), &lus), NODE_HOME_OK);
    std::vector<std::string> names;
    for (const NodePartnerLu &lu : lus)
        names.push_back(lu.fqplu_name);
    return names;
}

TEST(LuAdmin, AnAliasOrAlternateAliasNamesOnePartnerLu) {
    struct Case {
        const char *what;
        NodePartnerLu second;
        int expected;
    };
    // Each second definition meets NETA.A with alias A and alternates AX1, an empty one and AX2.
    // Aliases and alternates share one name space, so AX2 is refused as an alias and A as an
    // alternate, while empty alternates never clash and an LU may reuse its own.
    const Case cases[] = {
        {"alternate alias is its own alias", Partner("NETA.B", "B", {"X", "B"}),
         NODE_HOME_ALT_ALIAS_IS_ALIAS},
        {"alternate alias is another's alias", Partner("NETA.B", "B", {"A"}),
         NODE_HOME_ALT_ALIAS_IN_USE},
        {"alternate alias is another's alternate", Partner("NETA.B", "B", {"AX1"}),
         NODE_HOME_ALT_ALIAS_IN_USE},
        {"alias is another's alternate", Partner("NETA.B", "AX2"), NODE_HOME_ALIAS_IN_USE},
        {"empty alternates on both", Partner("NETA.B", "B", {"", "BX"}), NODE_HOME_OK},
        {"its own alternates again", Partner("NETA.A", "A", {"AX1", "AX2"}), NODE_HOME_OK},
        {"alternates moved within its own", Partner("NETA.A", "A", {"AX2"}), NODE_HOME_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempNodeHome home;
        NodePartnerLu first = Partner("NETA.A", "A", {"AX1", "", "AX2"});
        ASSERT_EQ(DefinePartnerLu(home.dir.c_str(), &first), NODE_HOME_OK);
        EXPECT_EQ(DefinePartnerLu(home.dir.c_str(), &c.second), c.expected);
        // Two definitions are expected only if the second was accepted under another name; strcmp
        // gives nonzero for NETA.B. A refused one, or NETA.A defined again, leaves one.
        size_t want = c.expected == NODE_HOME_OK && strcmp(c.second.fqplu_name, "NETA.A") ? 2 : 1;
        EXPECT_EQ(PartnerNames(home.dir).size(), want);
    }
}

TEST(LuAdmin, TheNodeVerbGivesTheAlternateAliasCodes) {
    TempNodeHome home;
    std::vector<unsigned char> first = MakePartnerLu("NETA.PLU1", "P1", {"ALT1"});
    APPC(first.data());
    struct Case {
        std::vector<unsigned char> block;
        uint16_t primary;
        uint32_t secondary;
    };
    // P2 repeated as its own alternate is wrong within the block itself, hence a parameter check;
    // ALT1 clashes only because PLU1 already has it, hence a state check. The refused first case
    // must not leave PLU2 behind for the second.
    Case cases[] = {
        {MakePartnerLu("NETA.PLU2", "P2", {"P2"}), QVN_PRC_PARAMETER_CHECK,
         QVN_SRC_ALT_ALIAS_IS_ALIAS},
        {MakePartnerLu("NETA.PLU2", "P2", {"ALT1"}), QVN_PRC_STATE_CHECK, QVN_SRC_ALT_ALIAS_IN_USE},
    };
    // Taken by non-const reference because APPC writes its return codes into the block.
    for (Case &c : cases) {
        APPC(c.block.data());
        DEFINE_PARTNER_LU b;
        memcpy(&b, c.block.data(), sizeof b);
        EXPECT_EQ(b.primary_rc, c.primary);
        EXPECT_EQ(b.secondary_rc, c.secondary);
    }
}

TEST(LuAdmin, ARedefinitionRecordsTheAlternateAliasesItDropped) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    struct Step {
        std::vector<std::string> alts;
        std::vector<std::string> dropped;
    };
    // The home lives across the steps, so each one is compared with the step before. A1, A2, A3
    // followed by A3, A1 drops A2; the same list again empties the record; an empty alias and A4
    // drop A3 and A1, listed in their previous order.
    const Step steps[] = {
        {{"A1", "A2", "A3"}, {}},   {{"A3", "A1"}, {"A2"}}, {{"A3", "A1"}, {}},
        {{"", "A4"}, {"A3", "A1"}}, {{}, {"A4"}}, // an empty alternate alias is no alias to drop
    };
    for (const Step &s : steps) {
        NodePartnerLu lu = Partner("NETA.PLU1", "P1", s.alts);
        ASSERT_EQ(DefinePartnerLu(dir, &lu), NODE_HOME_OK);
        // Filled beforehand to show that the call replaces the vector's contents and does not
        // append to them.
        std::vector<std::string> dropped = {"stale"};
        ASSERT_EQ(GetDroppedAltAliases(dir, "NETA.PLU1", &dropped), NODE_HOME_OK);
        EXPECT_EQ(dropped, s.dropped);
    }
    // Another LU's record is its own; a name not defined dropped nothing.
    NodePartnerLu other = Partner("NETA.PLU2", "P2", {"A1"});
    // A1 can go to another LU here because the fourth step took it from PLU1; the dropped record
    // does not reserve the alias.
    ASSERT_EQ(DefinePartnerLu(dir, &other), NODE_HOME_OK);
    std::vector<std::string> dropped;
    ASSERT_EQ(GetDroppedAltAliases(dir, "NETA.NONE", &dropped), NODE_HOME_OK);
    EXPECT_TRUE(dropped.empty());
    std::vector<NodePartnerLu> lus;
    ASSERT_EQ(ListPartnerLus(dir, &lus), NODE_HOME_OK);
    EXPECT_EQ(lus.size(), 2u);
}

TEST(LuAdmin, DeleteRemovesOneDefinitionAndTellsWhetherThereWasOne) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    NODE_LOCAL_LU lu1 = {}, lu2 = {};
    strcpy(lu1.lu_name, "LU1");
    strcpy(lu1.lu_alias, "ALIAS1");
    strcpy(lu2.lu_name, "LU2");
    strcpy(lu2.lu_alias, "ALIAS2");
    ASSERT_EQ(DefineLocalLu(dir, &lu1), NODE_HOME_OK);
    ASSERT_EQ(DefineLocalLu(dir, &lu2), NODE_HOME_OK);
    NodePartnerLu p = Partner("NETA.PLU1", "P1", {"ALT1"});
    ASSERT_EQ(DefinePartnerLu(dir, &p), NODE_HOME_OK);

    // Starts at a value that is neither answer, so the call has to write 0 or 1 itself.
    int deleted = -1;
    EXPECT_EQ(DeleteLocalLu(dir, "LU1", &deleted), NODE_HOME_OK);
    EXPECT_EQ(deleted, 1);
    // Deleting a name that is no longer there is a success with deleted set to 0, not an error.
    EXPECT_EQ(DeleteLocalLu(dir, "LU1", &deleted), NODE_HOME_OK);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(DeleteLocalLu(dir, "PLU1", &deleted), NODE_HOME_OK) << "the kinds are apart";
    EXPECT_EQ(deleted, 0);
    std::vector<NODE_LOCAL_LU> locals;
    ASSERT_EQ(ListLocalLus(dir, &locals), NODE_HOME_OK);
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_STREQ(locals[0].lu_name, "LU2");

    EXPECT_EQ(DeletePartnerLu(dir, "NETA.PLU1", &deleted), NODE_HOME_OK);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(PartnerNames(home.dir).empty());
    // Its alias and alternate alias are free again.
    NodePartnerLu taker = Partner("NETB.OTHER", "ALT1", {"P1"});
    // The taker uses the old alternate as its alias and the old alias as its alternate, so either
    // one left behind would refuse it.
    EXPECT_EQ(DefinePartnerLu(dir, &taker), NODE_HOME_OK);

    std::string none = home.dir + "/config";
    // This directory is not a node home. The flag still holds 1 from the partner's deletion, so
    // reading 0 shows that a failed call resets it.
    EXPECT_EQ(DeleteLocalLu(none.c_str(), "LU2", &deleted), NODE_HOME_NOT_FOUND);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(DeletePartnerLu(dir, nullptr, &deleted), NODE_HOME_BAD_ARGUMENT);
}

TEST(LuAdmin, DeleteWaitsForAnotherWriterWhileReadersGoOn) {
    TempNodeHome home;
    const char *dir = home.dir.c_str();
    NODE_LOCAL_LU lu = {};
    strcpy(lu.lu_name, "LU1");
    strcpy(lu.lu_alias, "ALIAS1");
    ASSERT_EQ(DefineLocalLu(dir, &lu), NODE_HOME_OK);
    LU_DB writer;
    ASSERT_EQ(OpenLuStore(dir, &writer, LU_STORE_WRITE), NODE_HOME_OK);
    // From here until the commit this connection holds the write lock, which the deleter, with a
    // connection of its own, must wait for.
    ASSERT_EQ(BeginLuWrite(&writer), NODE_HOME_OK);
    int deleted = -1, rc = -1;
    std::thread deleter([&] { rc = DeleteLocalLu(dir, "LU1", &deleted); });
    // Gives the deleter time to reach the lock. Should it be slower than this, the listing is
    // still taken while the lock is held, so the check cannot fail for that reason.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<NODE_LOCAL_LU> locals;
    ASSERT_EQ(ListLocalLus(dir, &locals), NODE_HOME_OK);
    EXPECT_EQ(locals.size(), 1u) << "nothing changes while another writes";
    // The commit has to come before the join: joining first would wait for a thread that itself
    // waits for this lock. Both results are read after the join, when the deleter has finished
    // writing them.
    EXPECT_EQ(CommitLuWrite(&writer), NODE_HOME_OK);
    CloseLuStore(&writer);
    deleter.join();
    EXPECT_EQ(rc, NODE_HOME_OK);
    EXPECT_EQ(deleted, 1);
}

TEST(LuAdmin, InitCompletesAHomeAndKeepsItsProfile) {
    TempNodeHome home;
    std::string own = home.dir + "/elsewhere";
    // The profile names a configuration directory that does not exist yet, and its comment line
    // would be lost if init wrote the file anew.
    std::string profile = "; by hand\r\nQVCONFIGPATH=" + own + "\r\n";
    {
        std::ofstream f(home.dir + "/QV.INI", std::ios::binary | std::ios::trunc);
        f << profile;
    }
    std::vector<std::string> created = {"stale"};
    ASSERT_EQ(InitNodeHome(home.dir.c_str(), "SAMPLE", &created), NODE_HOME_OK);
    // The directory comes before the file made in it. The second init finds both in place and must
    // hand back an emptied list.
    EXPECT_EQ(created, (std::vector<std::string>{own, own + "/SAMPLE.RSP"}));
    EXPECT_EQ(ReadFile(home.dir + "/QV.INI"), profile);
    ASSERT_EQ(InitNodeHome(home.dir.c_str(), "SAMPLE", &created), NODE_HOME_OK);
    EXPECT_TRUE(created.empty());

    // A profile that names no directory: refused, nothing made.
    {
        std::ofstream f(home.dir + "/QV.INI", std::ios::binary | std::ios::trunc);
        f << "OTHER=1\r\n";
    }
    EXPECT_EQ(InitNodeHome(home.dir.c_str(), "NEWCFG", &created), NODE_HOME_CORRUPT);
    EXPECT_TRUE(created.empty());
    // The directory from the first half still exists, so this shows that init did not fall back on
    // it when the profile named none.
    EXPECT_FALSE(std::filesystem::exists(own + "/NEWCFG.RSP"));
    EXPECT_EQ(ReadFile(home.dir + "/QV.INI"), "OTHER=1\r\n");
}

} // namespace
