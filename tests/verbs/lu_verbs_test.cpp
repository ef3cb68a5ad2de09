// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU definition verbs against a fake node that copies the block it is
// handed, and a fake resolver: what the node sees, what the caller gets back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "names/names.h"
#include "tests/support/services_fixture.h"

namespace {

// --- fake node and resolver, their state each test's own (the services
// record's context) ---
struct NodeLog {
    int calls = 0;
    std::vector<unsigned char> seen; // the block as the node got it
    uint16_t setPrimary = 0;
    uint32_t setSecondary = 0;
    // How many bytes FakeAppc copies from the block, which must not exceed the block's size. At 0
    // the node still counts the call and sets its codes, but seen stays empty.
    size_t copyLen = 0;
    std::vector<std::string> resolved; // the names the resolver was asked for
};

// Keeps a copy of the block as it arrives, then overwrites the two return codes at byte offsets 8
// and 12. The copy comes first, so seen shows the codes the library passed in and not the node's
// answer.
void FakeAppc(void *context, void *vcb) {
    NodeLog &node = *static_cast<NodeLog *>(context);
    node.calls++;
    node.seen.assign((unsigned char *)vcb, (unsigned char *)vcb + node.copyLen);
    memcpy((char *)vcb + 8, &node.setPrimary, 2);
    memcpy((char *)vcb + 12, &node.setSecondary, 4);
}

int FakeHostName(void *, char *name, size_t size) {
    snprintf(name, size, "%s", "ws-local");
    return 0;
}

uint32_t Ip(const char *dotted) {
    struct in_addr a;
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Knows two hosts; other names return 1 with the count unwritten. The spelling with two leading
// blanks resolves too, so a library that trimmed the name is found out by the name logged in
// resolved.
int FakeResolve(void *context, const char *name, uint32_t *addrs, size_t, size_t *count) {
    static_cast<NodeLog *>(context)->resolved.push_back(name);
    if (strcmp(name, "ws-local") == 0)
        addrs[0] = Ip("192.168.5.77");
    else if (strcmp(name, "partner-b") == 0 || strcmp(name, "  partner-b") == 0)
        addrs[0] = Ip("10.1.200.37");
    else
        return 1;
    *count = 1;
    return 0;
}

class LuVerbs : public ::testing::Test {
  protected:
    ScopedServices svc;
    NodeLog node;
    std::vector<std::string> &resolved = node.resolved;
    void SetUp() override {
        // The fakes reach this test's log through the context pointer, so there is no global log
        // to reset between tests. resolved is another name for the list inside it.
        svc.record.context = &node;
        svc.record.appc = FakeAppc;
        svc.record.get_host_name = FakeHostName;
        svc.record.resolve_ipv4 = FakeResolve;
        svc.Install();
    }
};

// Cuts or pads the text to the field's width before converting, so an empty name gives a field of
// EBCDIC blanks.
void Ebcdic(unsigned char *field, size_t width, const std::string &ascii) {
    std::string s = ascii;
    s.resize(width, ' ');
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

std::string Ascii(const unsigned char *field, size_t width) {
    std::string s(width, '\0');
    Bcd2Asc((unsigned char *)s.data(), field, (uint32_t)width);
    return s;
}

std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// A local LU block whose untouched fields hold a pattern.
DEFINE_LOCAL_LU_ZEPH LocalLu(const std::string &name, const char *mask = "255.255.255.0") {
    DEFINE_LOCAL_LU_ZEPH b;
    unsigned char *p = (unsigned char *)&b;
    // The pattern (1, 14, 27 and so on, modulo 256) makes a stray write to an untouched field show
    // up when the whole block is compared.
    for (size_t i = 0; i < sizeof b; ++i)
        p[i] = (unsigned char)(i * 13 + 1);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    Ebcdic(b.lu_name, 8, name);
    memset(b.lu_alias, ' ', 8);
    b.ip_address_mask = Ip(mask);
    return b;
}

// --- local LU ---

TEST_F(LuVerbs, LocalWildcardsFilledFromTheLocalAddressAndAliasDefaulted) {
    DEFINE_LOCAL_LU_ZEPH b = LocalLu("LU***");
    DEFINE_LOCAL_LU_ZEPH before = b;
    node.copyLen = sizeof b;
    node.setPrimary = 0x1234;
    node.setSecondary = 0xABCD0001;
    ZEPHAPI(&b);

    ASSERT_EQ(node.calls, 1);
    DEFINE_LOCAL_LU_ZEPH seen;
    memcpy(&seen, node.seen.data(), sizeof seen);
    EXPECT_EQ(seen.opcode, OP_NODE_DEFINE_LOCAL_LU);
    // The block came in with pattern bytes here, so 0 shows that the code was cleared before the
    // node was called.
    EXPECT_EQ(seen.primary_rc, 0);
    EXPECT_EQ(Ascii(seen.lu_name, 8), Pad("LU02D", 8));
    EXPECT_EQ(std::string((char *)seen.lu_alias, 8), Pad("LU02D", 8));
    EXPECT_EQ(resolved, std::vector<std::string>{"ws-local"});

    // Back with the ZEPH opcode and the node's codes; nothing else changed
    // but the completed name and alias.
    EXPECT_EQ(b.opcode, OP_DEFINE_LOCAL_LU_ZEPH);
    EXPECT_EQ(b.primary_rc, 0x1234);
    EXPECT_EQ(b.secondary_rc, 0xABCD0001u);
    DEFINE_LOCAL_LU_ZEPH expect = before;
    memcpy(expect.lu_name, b.lu_name, 8);
    memcpy(expect.lu_alias, b.lu_alias, 8);
    expect.primary_rc = b.primary_rc;
    expect.secondary_rc = b.secondary_rc;
    EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
}

TEST_F(LuVerbs, LocalNameWithoutWildcardGoesToTheNodeAsGivenWithoutALookup) {
    for (const char *name : {"LU1", ""}) {
        DEFINE_LOCAL_LU_ZEPH b = LocalLu(name);
        memcpy(b.lu_alias, "MYALIAS ", 8);
        DEFINE_LOCAL_LU_ZEPH before = b;
        node.copyLen = sizeof b;
        ZEPHAPI(&b);
        DEFINE_LOCAL_LU_ZEPH seen;
        memcpy(&seen, node.seen.data(), sizeof seen);
        // The opcode is the one difference allowed besides the cleared codes, so it is evened out
        // before the comparison.
        seen.opcode = before.opcode;
        before.primary_rc = 0; // cleared by the entry point
        before.secondary_rc = 0;
        EXPECT_EQ(memcmp(&seen, &before, sizeof seen), 0) << name;
    }
    EXPECT_TRUE(resolved.empty());
    // An all-blank LU name passes and an empty alias becomes 8 blanks.
    DEFINE_LOCAL_LU_ZEPH b = LocalLu("");
    memset(b.lu_alias, 0, 8);
    ZEPHAPI(&b);
    EXPECT_EQ(std::string((char *)b.lu_alias, 8), std::string(8, ' '));
}

TEST_F(LuVerbs, LocalAliasIsDefaultedOnlyWhenAllBlanksOrNuls) {
    // The lengths are given because the strings hold NULs that would otherwise end them. Blanks
    // and NULs may be mixed, but a single other byte, even in the last place, makes the alias
    // count as given.
    const struct {
        std::string alias;
        bool defaulted;
    } cases[] = {
        {std::string(8, ' '), true},
        {std::string(8, '\0'), true},
        {std::string(" \0 \0 \0 \0", 8), true},
        {std::string("       X", 8), false},
        {std::string("\0\0\0\0\0\0\0.", 8), false},
    };
    for (const auto &c : cases) {
        DEFINE_LOCAL_LU_ZEPH b = LocalLu("LUA");
        memcpy(b.lu_alias, c.alias.data(), 8);
        ZEPHAPI(&b);
        std::string got((char *)b.lu_alias, 8);
        EXPECT_EQ(got, c.defaulted ? Pad("LUA", 8) : c.alias);
    }
}

// --- the library's own failures leave the block untouched ---

struct OwnFailure {
    const char *what;
    uint32_t secondary;
    uint16_t primary;
};

TEST_F(LuVerbs, LocalOwnFailuresLeaveEveryByteAndDoNotCallTheNode) {
    // A bad name, and a wildcard with no local address.
    DEFINE_LOCAL_LU_ZEPH bad = LocalLu("1LU");
    DEFINE_LOCAL_LU_ZEPH before = bad;
    ZEPHAPI(&bad);
    EXPECT_EQ(bad.primary_rc, PRC_PARAMETER_CHECK);
    EXPECT_EQ(bad.secondary_rc, SRC_BAD_LU_NAME);
    // With the two codes put back, the block must match byte for byte, opcode and pattern
    // included.
    bad.primary_rc = before.primary_rc;
    bad.secondary_rc = before.secondary_rc;
    EXPECT_EQ(memcmp(&bad, &before, sizeof bad), 0);

    // Without a host name there is no local address to fill the wildcards from. The record is
    // installed again after the change, as in SetUp.
    svc.record.get_host_name = [](void *, char *, size_t) { return 1; };
    svc.Install();
    DEFINE_LOCAL_LU_ZEPH wild = LocalLu("LU**");
    before = wild;
    ZEPHAPI(&wild);
    EXPECT_EQ(wild.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(wild.secondary_rc, SRC_NO_IP_ADDRESS);
    wild.primary_rc = before.primary_rc;
    wild.secondary_rc = before.secondary_rc;
    EXPECT_EQ(memcmp(&wild, &before, sizeof wild), 0);
    EXPECT_EQ(node.calls, 0);
}

// --- partner LU ---

// A partner LU block with n alternate aliases and the overlay behind them,
// in a buffer of exactly the size the block needs.
struct PartnerBlock {
    std::vector<unsigned char> bytes;
    explicit PartnerBlock(unsigned n, const std::string &name) {
        bytes.resize(DEFINE_PARTNER_LU_SIZE(n));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (unsigned char)(i * 7 + 3);
        Vcb()->opcode = OP_DEFINE_PARTNER_LU;
        // The alias count must be in place before SetOverlay runs, because Overlay works out its
        // position from it.
        Vcb()->num_of_alt_aliases = (unsigned char)n;
        Ebcdic(Vcb()->fqplu_name, 17, name);
        memset(Vcb()->plu_alias, ' ', 8);
        // Differs from the 1 that the library sets on its way to the node, so the tests can tell
        // whether the field was changed.
        Vcb()->default_routing_preference = 7;
        DEFINE_PARTNER_LU_ZEPH_OVERLAY o;
        o.ip_address_mask = Ip("255.255.0.0");
        o.partner_ip_addr = 0;
        memset(o.partner_hostname, ' ', sizeof o.partner_hostname);
        SetOverlay(o);
    }
    DEFINE_PARTNER_LU *Vcb() { return (DEFINE_PARTNER_LU *)bytes.data(); }
    unsigned char *Overlay() {
        return bytes.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(Vcb()->num_of_alt_aliases);
    }
    // The overlay is copied in and out with memcpy and not through a cast pointer, so its
    // alignment in the byte buffer does not matter.
    void SetOverlay(const DEFINE_PARTNER_LU_ZEPH_OVERLAY &o) { memcpy(Overlay(), &o, sizeof o); }
    // The host name follows the 4-byte mask and the 4-byte address. Just the given bytes are
    // written, so the rest keeps the constructor's blanks; the name must fit the field.
    void SetHost(const std::string &host) { memcpy(Overlay() + 8, host.data(), host.size()); }
    void SetIp(const char *dotted) {
        uint32_t a = Ip(dotted);
        memcpy(Overlay() + 4, &a, 4);
    }
};

TEST_F(LuVerbs, PartnerOverlayIsFoundBehindTheAlternateAliases) {
    // No aliases, a few, and the most the one-byte count can hold.
    for (unsigned n : {0u, 3u, 255u}) {
        PartnerBlock p(n, "NETA.PL**");
        p.SetIp("10.1.200.37");
        std::vector<unsigned char> before = p.bytes;
        node.copyLen = p.bytes.size();
        ZEPHAPI(p.Vcb());
        ASSERT_EQ(p.Vcb()->primary_rc, 0) << n;
        EXPECT_EQ(Ascii(p.Vcb()->fqplu_name, 17), Pad("NETA.PL15", 17)) << n;
        EXPECT_EQ(std::string((char *)p.Vcb()->plu_alias, 8), Pad("PL15", 8)) << n;
        // The node saw its opcode, routing preference 1, and the aliases and
        // the overlay as the caller wrote them.
        DEFINE_PARTNER_LU seen;
        memcpy(&seen, node.seen.data(), sizeof seen);
        EXPECT_EQ(seen.opcode, OP_NODE_DEFINE_PARTNER_LU);
        EXPECT_EQ(seen.default_routing_preference, 1);
        EXPECT_EQ(memcmp(node.seen.data() + 112, before.data() + 112, before.size() - 112), 0);
        EXPECT_EQ(p.Vcb()->opcode, OP_DEFINE_PARTNER_LU);
        EXPECT_EQ(memcmp(p.bytes.data() + 112, before.data() + 112, before.size() - 112), 0);
    }
}

TEST_F(LuVerbs, PartnerHostNameRules) {
    // A host name that is set decides alone: if it cannot be resolved the verb fails, even with a
    // usable address in the block. The address counts when the name is blank or begins with a NUL.
    // The asked list holds the lookups expected.
    const struct {
        const char *what;
        std::string host;
        const char *ip;
        uint16_t primary;
        std::vector<std::string> asked;
    } cases[] = {
        {"host name resolved", "partner-b", "0.0.0.0", 0, {"partner-b"}},
        {"leading blanks are part of the name", "  partner-b", "0.0.0.0", 0, {"  partner-b"}},
        {"first byte NUL counts as empty", std::string("\0partner-b", 10), "10.1.200.37", 0, {}},
        {"unresolvable name fails although an address is set",
         "nowhere",
         "10.1.200.37",
         PRC_ZEPH_FAILURE,
         {"nowhere"}},
        {"neither name nor address", "", "0.0.0.0", PRC_ZEPH_FAILURE, {}},
    };
    for (const auto &c : cases) {
        // The log belongs to the test and not to the row, so earlier lookups are dropped.
        resolved.clear();
        PartnerBlock p(2, "NETA.PL**");
        p.SetHost(c.host);
        p.SetIp(c.ip);
        std::vector<unsigned char> before = p.bytes;
        ZEPHAPI(p.Vcb());
        EXPECT_EQ(p.Vcb()->primary_rc, c.primary) << c.what;
        EXPECT_EQ(resolved, c.asked) << c.what;
        if (c.primary == 0) {
            EXPECT_EQ(Ascii(p.Vcb()->fqplu_name, 17), Pad("NETA.PL15", 17)) << c.what;
        } else {
            EXPECT_EQ(p.Vcb()->secondary_rc, SRC_NO_IP_ADDRESS) << c.what;
            p.Vcb()->primary_rc = ((DEFINE_PARTNER_LU *)before.data())->primary_rc;
            p.Vcb()->secondary_rc = ((DEFINE_PARTNER_LU *)before.data())->secondary_rc;
            EXPECT_EQ(p.bytes, before) << c.what;
        }
    }
}

TEST_F(LuVerbs, PartnerWithoutWildcardIgnoresTheOverlayAndKeepsAGivenAlias) {
    PartnerBlock p(1, "NETA.PLU1");
    // The resolver refuses this host, so success shows that the overlay was not consulted.
    p.SetHost("nowhere");
    memcpy(p.Vcb()->plu_alias, "KEEPME  ", 8);
    std::vector<unsigned char> before = p.bytes;
    ZEPHAPI(p.Vcb());
    EXPECT_EQ(p.Vcb()->primary_rc, 0);
    EXPECT_TRUE(resolved.empty());
    EXPECT_EQ(p.Vcb()->default_routing_preference, 1);
    DEFINE_PARTNER_LU *b = (DEFINE_PARTNER_LU *)before.data();
    b->default_routing_preference = 1;
    b->primary_rc = 0; // cleared by the entry point, and the node set none
    b->secondary_rc = 0;
    EXPECT_EQ(p.bytes, before);
}

TEST_F(LuVerbs, PartnerBadNameLeavesTheBlockAndTheRoutingPreference) {
    // A wildcard ahead of other characters, a missing dot, a wildcard in the part before the dot,
    // and lower-case letters.
    for (const char *name : {"NETA.*PL", "NETAPL", "NE*A.PL", "neta.pl"}) {
        PartnerBlock p(0, name);
        std::vector<unsigned char> before = p.bytes;
        ZEPHAPI(p.Vcb());
        EXPECT_EQ(p.Vcb()->primary_rc, PRC_PARAMETER_CHECK) << name;
        EXPECT_EQ(p.Vcb()->secondary_rc, SRC_BAD_FQPLU_NAME) << name;
        // A refused name must leave the caller's preference alone; it becomes 1 for a block that
        // goes on to the node.
        EXPECT_EQ(p.Vcb()->default_routing_preference, 7) << name;
        p.Vcb()->primary_rc = ((DEFINE_PARTNER_LU *)before.data())->primary_rc;
        p.Vcb()->secondary_rc = ((DEFINE_PARTNER_LU *)before.data())->secondary_rc;
        EXPECT_EQ(p.bytes, before) << name;
    }
    EXPECT_EQ(node.calls, 0);
}

TEST_F(LuVerbs, PartnerNameDerivedForAHostEqualsTheLocalNameItDerivesItself) {
    // Host B (10.1.200.37) defines its local LU from the same template and
    // mask that host A uses for B's partner LU.
    PartnerBlock p(0, "NETA.LU***");
    p.SetHost("partner-b");
    DEFINE_PARTNER_LU_ZEPH_OVERLAY o;
    // Read, changed and written back, so that the host name set above stays while the mask
    // changes.
    memcpy(&o, p.Overlay(), sizeof o);
    o.ip_address_mask = Ip("255.255.240.0");
    p.SetOverlay(o);
    ZEPHAPI(p.Vcb());
    ASSERT_EQ(p.Vcb()->primary_rc, 0);

    svc.record.get_host_name = [](void *, char *name, size_t size) {
        snprintf(name, size, "%s", "partner-b");
        return 0;
    };
    svc.Install();
    DEFINE_LOCAL_LU_ZEPH l = LocalLu("LU***", "255.255.240.0");
    ZEPHAPI(&l);
    ASSERT_EQ(l.primary_rc, 0);
    EXPECT_EQ(Ascii(p.Vcb()->fqplu_name, 17).substr(5, 8), Ascii(l.lu_name, 8));
}

} // namespace
