// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU verbs through ZEPHAPI and the real stand-in node: definitions are
// recorded, a conflicting one is refused with the node's code, and another
// process sees them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "node/APPCCFG.h"
#include "api/ZEPHAPI.h"
#include "names/names.h"
#include "standin/node_home.h"

namespace {

// Each test gets a node home of its own in a temporary directory. DPATH leads the verbs there,
// while the listing functions are given the same path directly, so what ZEPHAPI records can be
// read back without it. TearDown puts the caller's DPATH back and deletes the directory.
class LuThroughNode : public ::testing::Test {
  protected:
    std::string home, savedDpath;
    // Tells a DPATH that was unset from one that was empty, as savedDpath is empty for both.
    bool hadDpath = false;
    void SetUp() override {
        char tmpl[] = "/tmp/zeph-lu-node-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        const char *old = getenv("DPATH");
        hadDpath = old != nullptr;
        if (old) savedDpath = old;
        setenv("DPATH", home.c_str(), 1);
        ASSERT_EQ(InitNodeHome(home.c_str(), "DEFAULT"), NODE_HOME_OK);
    }
    void TearDown() override {
        if (hadDpath)
            setenv("DPATH", savedDpath.c_str(), 1);
        else
            unsetenv("DPATH");
        std::string cmd = "rm -rf '" + home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
};

// Fills the field with blanks first and converts it in place, so the padding is converted too:
// "LUA" in a field of 8 becomes three letters and five EBCDIC blanks. A longer name is cut at
// width, and no null is added.
void Ebcdic(unsigned char *field, size_t width, const char *ascii) {
    memset(field, ' ', width);
    memcpy(field, ascii, strnlen(ascii, width));
    Asc2Bcd(field, field, (uint32_t)width);
}

// Only the name is converted; the alias stays ASCII, padded with blanks. The alias is copied by
// its own length, so it must not exceed 8 characters. An empty one leaves the field all blank.
DEFINE_LOCAL_LU_ZEPH Local(const char *name, const char *alias) {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    Ebcdic(b.lu_name, 8, name);
    memset(b.lu_alias, ' ', 8);
    memcpy(b.lu_alias, alias, strlen(alias));
    return b;
}

TEST_F(LuThroughNode, DefinitionsAreRecordedConflictsRefusedAndSeenByAnotherProcess) {
    // With a blank alias the node uses the name, as the "L LUA LUA" line at the end shows. The
    // later definitions build on this.
    DEFINE_LOCAL_LU_ZEPH a = Local("LUA", "");
    ZEPHAPI(&a);
    EXPECT_EQ(a.primary_rc, QVN_PRC_OK);
    EXPECT_EQ(a.opcode, OP_DEFINE_LOCAL_LU_ZEPH);

    // A partner LU with wildcards, filled from its address.
    std::vector<unsigned char> bytes(DEFINE_PARTNER_LU_SIZE(1), 0);
    // The record has a variable length: the count of 1 given to the size macro, to
    // num_of_alt_aliases and to the overlay offset must agree.
    DEFINE_PARTNER_LU *p = (DEFINE_PARTNER_LU *)bytes.data();
    p->opcode = OP_DEFINE_PARTNER_LU;
    p->num_of_alt_aliases = 1;
    // The node replaces the two asterisks using the mask and address below, here with 15, and the
    // blank alias then becomes PL15.
    Ebcdic(p->fqplu_name, 17, "NETA.PL**");
    memset(p->plu_alias, ' ', 8);
    memcpy(bytes.data() + 112, "ALTPL   ", 8);
    DEFINE_PARTNER_LU_ZEPH_OVERLAY o;
    memset(&o, 0, sizeof o);
    inet_pton(AF_INET, "255.255.0.0", &o.ip_address_mask);
    inet_pton(AF_INET, "10.1.200.37", &o.partner_ip_addr);
    memset(o.partner_hostname, ' ', sizeof o.partner_hostname);
    memcpy(bytes.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(1), &o, sizeof o);
    ZEPHAPI(p);
    EXPECT_EQ(p->primary_rc, QVN_PRC_OK);

    // The same definition again is accepted; the alias of LUA for another
    // name, and LUA with another alias, are refused with the node's codes.
    DEFINE_LOCAL_LU_ZEPH again = Local("LUA", "LUA");
    ZEPHAPI(&again);
    EXPECT_EQ(again.primary_rc, QVN_PRC_OK);
    // LUB is a new name, but the alias LUA already belongs to the first definition, which took it
    // by default.
    DEFINE_LOCAL_LU_ZEPH aliasTaken = Local("LUB", "LUA");
    ZEPHAPI(&aliasTaken);
    EXPECT_EQ(aliasTaken.primary_rc, QVN_PRC_STATE_CHECK);
    EXPECT_EQ(aliasTaken.secondary_rc, QVN_SRC_ALIAS_IN_USE);
    EXPECT_EQ(aliasTaken.opcode, OP_DEFINE_LOCAL_LU_ZEPH);
    DEFINE_LOCAL_LU_ZEPH renamed = Local("LUA", "OTHER");
    ZEPHAPI(&renamed);
    EXPECT_EQ(renamed.primary_rc, QVN_PRC_STATE_CHECK);
    EXPECT_EQ(renamed.secondary_rc, QVN_SRC_NAME_DEFINED);

    // Another process reads the node's state.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, so it never runs TearDown, which would delete the home under the
    // parent. If a listing fails it writes nothing and still exits 0; the comparison of `seen`
    // then fails.
    if (child == 0) {
        std::vector<NODE_LOCAL_LU> locals;
        std::vector<NodePartnerLu> partners;
        std::string out;
        if (ListLocalLus(home.c_str(), &locals) == NODE_HOME_OK &&
            ListPartnerLus(home.c_str(), &partners) == NODE_HOME_OK) {
            for (const auto &l : locals)
                out += std::string("L ") + l.lu_name + " " + l.lu_alias + "\n";
            for (const auto &q : partners) {
                out += std::string("P ") + q.fqplu_name + " " + q.plu_alias;
                for (const std::string &a : q.alt_aliases)
                    out += " " + a;
                out += "\n";
            }
        }
        ssize_t w = write(fds[1], out.data(), out.size());
        _exit(w == (ssize_t)out.size() ? 0 : 1);
    }
    // While the parent held its own copy of the write end, the read loop would never see the end
    // of the data.
    close(fds[1]);
    std::string seen;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        seen.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Neither LUB nor OTHER is listed, so the refused definitions left no trace, and the repeated
    // one added no second line.
    EXPECT_EQ(seen, "L LUA LUA\nP NETA.PL15 PL15 ALTPL\n");
}

} // namespace
