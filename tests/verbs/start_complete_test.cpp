// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH completes the request in the caller's block before it asks the
// node anything: the name check, the wildcard filling, the alias, suffix
// and timer defaults; and the block keeps them whatever fails afterwards.
#include <string.h>

#include "tests/verbs/start_fixture.h"

using namespace starttest;

namespace {

const std::string defaultSuffix = "zeph.invalid";

// resize also cuts a string longer than width, so the expected text must fit the field.
std::string Padded(const std::string &s, size_t width) {
    std::string p = s;
    p.resize(width, ' ');
    return p;
}

// The block after a run must equal `expect` except in the fields named.
void ExpectUntouchedFieldsKept(const START_ZEPH &after, const START_ZEPH &before) {
    // The name, alias, suffix, timers and codes are left out: completion may write those, and the
    // caller checks them against exact values.
    EXPECT_EQ(Bytes(after.reserv1, 6), Bytes(before.reserv1, 6));
    EXPECT_EQ(Bytes(after.reserv2, 2), Bytes(before.reserv2, 2));
    EXPECT_EQ(Bytes(after.reserv3, 4), Bytes(before.reserv3, 4));
    EXPECT_EQ(Bytes(after.key, 8), Bytes(before.key, 8));
    EXPECT_EQ(after.update_cfg_file, before.update_cfg_file);
    EXPECT_EQ(Bytes(after.reserv4, 2), Bytes(before.reserv4, 2));
    EXPECT_EQ(after.ip_address_mask, before.ip_address_mask);
    const unsigned char *a = (const unsigned char *)&after, *b = (const unsigned char *)&before;
    // Two bytes reached by offset and not by a field name. If the layout of START_ZEPH changes,
    // 290 has to be checked again.
    EXPECT_EQ(Bytes(a + 290, 2), Bytes(b + 290, 2));
}

class StartComplete : public StartTest {};

TEST_F(StartComplete, WildcardNameAndDefaultsStayInTheBlockAfterALaterFailure) {
    struct {
        const char *failure;
        // A plain function pointer takes only lambdas that capture nothing, so the fixture is
        // passed in for its directory and WriteRsp.
        void (*arrange)(StartComplete *t);
    } cases[] = {
        {"kernel query fails", [](StartComplete *) { world.servicesRc = 5; }},
        {"no profile", [](StartComplete *t) { unlink((t->dir + "/QV.INI").c_str()); }},
        {"setup tool fails",
         [](StartComplete *t) {
             // Without a DEFAULT.RSP to rewrite, the verb would fail before it reached the setup
             // tool, and the case would test an earlier failure.
             t->WriteRsp("DEFAULT", {"LOCAL_CP = (", "      NAME = NETX.OLD", ")"});
             world.setupRc = 2;
         }},
        {"status query fails",
         [](StartComplete *t) {
             t->WriteRsp("DEFAULT", {"LOCAL_CP = (", "      NAME = NETX.OLD", ")"});
             // 41 is not an accepted status result, so the poll ends at its first query.
             world.statusReplies = {{41, 0}};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure);
        // Clears what the last case arranged; a servicesRc of 5 left over would end each later
        // case at the kernel query.
        world = StartWorld{};
        world.localAddr = Ip("192.168.5.77");
        UseConfigDir(cfgDir);
        c.arrange(this);
        // Everything that can be completed is left open: three wildcard characters, five zero
        // timers, no suffix and, on the next line, a blank alias.
        START_ZEPH before = Request("NETA.CP***", {0, 0, 0, 0, 0}, "");
        memset(before.cp_alias, ' ', sizeof before.cp_alias);
        START_ZEPH b = before;
        Run(b);
        EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
        EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
        EXPECT_EQ(Ascii(b.fqcp_name, 17), Padded("NETA.CP02D", 17));
        // The alias is the part after the dot of the filled name, CP02D and not CP***, so the
        // wildcard has to be filled before the alias is defaulted.
        EXPECT_EQ(Bytes(b.cp_alias, 8), "CP02D   ");
        EXPECT_EQ(b.connection_retry_secs, 300);
        EXPECT_EQ(b.unacked_dg_retry_secs, 10);
        EXPECT_EQ(b.unsent_dg_retry_secs, 3);
        EXPECT_EQ(b.inactivity_timer_secs, 30);
        EXPECT_EQ(b.conwait_secs, 30);
        EXPECT_EQ(Bytes(b.domain_name_suffix, 220), Padded(defaultSuffix, 220));
        ExpectUntouchedFieldsKept(b, before);
    }
}

TEST_F(StartComplete, NameWithoutWildcardIsKeptByteForByteAndNothingIsLookedUp) {
    // A failing kernel query ends the run just after completion, so the test needs no
    // configuration files. The tests below use it in the same way.
    world.servicesRc = 5;
    START_ZEPH before = Request();
    // 11 characters and 6 NULs make up the 17 bytes. A name that was rewritten with blank fill
    // would no longer match.
    SetEbcdic(before.fqcp_name, 17, std::string("NETWORK1.LU") + std::string(6, '\0'));
    START_ZEPH b = before;
    Run(b);
    EXPECT_EQ(Bytes(b.fqcp_name, 17), Bytes(before.fqcp_name, 17));
    EXPECT_EQ(world.hostLookups, 0);
}

TEST_F(StartComplete, InvalidNameChangesNothingButTheCodes) {
    // In turn: text after a wildcard, lower case, no dot, empty, text after a blank, and a
    // wildcard before the dot.
    for (std::string name : {"NETA.*CP", "neta.cp1", "NETA", "", "NETA.CP1 X", "NE*A.CP"}) {
        SCOPED_TRACE(name);
        world = StartWorld{};
        START_ZEPH before = Request(name, {0, 0, 0, 0, 0}, "");
        // With the alias, timers and suffix all open to defaults, any default written before the
        // name check would show in the memcmp.
        memset(before.cp_alias, 0, sizeof before.cp_alias);
        START_ZEPH b = before;
        Run(b);
        START_ZEPH expect = before;
        expect.primary_rc = PRC_PARAMETER_CHECK;
        expect.secondary_rc = SRC_BAD_FQCP_NAME;
        EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
        EXPECT_EQ(world.hostLookups, 0);
        EXPECT_TRUE(world.events.empty());
    }
}

TEST_F(StartComplete, NoLocalAddressForAWildcardFailsBeforeAnyDefault) {
    world.hostNameRc = 1;
    START_ZEPH before = Request("NETA.CP***", {0, 0, 0, 0, 0}, "");
    memset(before.cp_alias, ' ', sizeof before.cp_alias);
    START_ZEPH b = before;
    Run(b);
    // Taken from the request as sent: the asterisks, blank alias and zero timers must all survive,
    // unlike after the later failures above, where the completed values stay.
    START_ZEPH expect = before;
    expect.primary_rc = PRC_ZEPH_FAILURE;
    expect.secondary_rc = SRC_NO_IP_ADDRESS;
    EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
    EXPECT_TRUE(world.events.empty());
}

TEST_F(StartComplete, AliasDefault) {
    const std::string cp1 = "CP1     ";
    struct {
        // Values with NULs inside are built with an explicit length of 8, as the plain constructor
        // would stop at the first NUL. One byte that is neither blank nor NUL, wherever it stands,
        // keeps the alias as given.
        std::string alias, expect;
    } cases[] = {
        {std::string(8, ' '), cp1},
        {std::string(8, '\0'), cp1},
        {std::string(" \0 \0\0 \0 ", 8), cp1},
        {std::string("A\0\0\0\0\0\0\0", 8), std::string("A\0\0\0\0\0\0\0", 8)},
        {"       Z", "       Z"},
    };
    for (const auto &c : cases) {
        world = StartWorld{};
        world.servicesRc = 5;
        START_ZEPH b = Request();
        memcpy(b.cp_alias, c.alias.data(), 8);
        Run(b);
        EXPECT_EQ(Bytes(b.cp_alias, 8), c.expect);
    }
}

TEST_F(StartComplete, SuffixDefault) {
    const std::string deflt = Padded(defaultSuffix, 220);
    auto field = [](const std::string &head, char fill) {
        std::string s = head;
        s.resize(220, fill);
        return s;
    };
    struct {
        const char *what;
        // The default applies when the first byte is NUL, even with text behind it, or when the
        // field holds nothing but blanks and NULs. A leading blank followed by text is kept.
        std::string suffix, expect;
    } cases[] = {
        {"blanks", field("", ' '), deflt},
        {"NULs", field("", '\0'), deflt},
        {"blanks and NULs", field(std::string(" \0 ", 3), '\0'), deflt},
        {"first byte NUL", field(std::string("\0abc.test", 9), ' '), deflt},
        {"NUL fill kept", field("abc.test", '\0'), field("abc.test", '\0')},
        {"leading blank kept", field(" abc.test", ' '), field(" abc.test", ' ')},
        {"all 220 used", field("", 'x'), field("", 'x')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world = StartWorld{};
        world.servicesRc = 5;
        START_ZEPH b = Request();
        // Copies all 220 bytes, so the fill is exactly the case's own and the full field has no
        // terminator.
        memcpy(b.domain_name_suffix, c.suffix.data(), 220);
        Run(b);
        EXPECT_EQ(Bytes(b.domain_name_suffix, 220), c.expect);
    }
}

TEST_F(StartComplete, TimerDefaultsOnlyForZero) {
    world.servicesRc = 5;
    // The values go to the timers in the order checked below. 1 and 65535, the ends of the 16 bit
    // range above zero, are kept; only the two zeros become 10 and 30.
    START_ZEPH b = Request("NETA.CP1", {1, 0, 65535, 0, 1});
    Run(b);
    EXPECT_EQ(b.connection_retry_secs, 1);
    EXPECT_EQ(b.unacked_dg_retry_secs, 10);
    EXPECT_EQ(b.unsent_dg_retry_secs, 65535);
    EXPECT_EQ(b.inactivity_timer_secs, 30);
    EXPECT_EQ(b.conwait_secs, 1);
}

} // namespace
