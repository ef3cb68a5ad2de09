// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node's APPC entry: definitions recorded in the node home,
// conflicts rejected with the node's codes, identical repeats accepted,
// visible to other processes, kept across QVSTOP and gone after ResetNode.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <set>
#include <thread>

#include "api/ZEPHAPI.h"
#include "node/APPCCFG.h"
#include "tests/standin/standin_support.h"
#include "standin/node_home.h"

namespace {

// Both return codes of a verb as one value, so a single comparison checks the pair. DefineLocal
// and DefinePartner fill it from the control block once APPC has written there, and the constants
// below hold the expected pairs.
struct Codes {
    uint16_t primary;
    uint32_t secondary;
    // Both halves must match: aliasInUse and nameDefined share the primary QVN_PRC_STATE_CHECK and
    // differ in the secondary alone.
    bool operator==(const Codes &o) const {
        return primary == o.primary && secondary == o.secondary;
    }
};

// gtest finds this operator when a comparison fails and prints, for example, 0002/00020001 instead
// of raw bytes. The text takes 4 + 1 + 8 characters and a NUL, well within the 32 bytes.
std::ostream &operator<<(std::ostream &os, const Codes &c) {
    char buf[32];
    snprintf(buf, sizeof buf, "%04X/%08X", c.primary, c.secondary);
    return os << buf;
}

const Codes ok{QVN_PRC_OK, QVN_SRC_OK};
const Codes aliasInUse{QVN_PRC_STATE_CHECK, QVN_SRC_ALIAS_IN_USE};
const Codes nameDefined{QVN_PRC_STATE_CHECK, QVN_SRC_NAME_DEFINED};
const Codes badLuName{QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_LU_NAME};
const Codes badFqName{QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_FQ_NAME};
const Codes badAlias{QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};

// Takes the block by value, so the codes land in this copy. The caller's block keeps its old
// contents and can be changed and given again, as RepeatWithOtherFieldsTakesThem does.
Codes DefineLocal(DEFINE_LOCAL_LU_ZEPH b) {
    APPC(&b);
    return {b.primary_rc, b.secondary_rc};
}

Codes DefineLocal(const char *name, const char *alias) {
    return DefineLocal(MakeLocalLu(name, alias));
}

// A partner block varies in length, as alternate aliases and the overlay follow the fixed part, so
// it travels as a byte vector. It too is a copy, and the caller's vector never shows the return
// codes.
Codes DefinePartner(std::vector<unsigned char> block) {
    APPC(block.data());
    DEFINE_PARTNER_LU b;
    // The fixed part is copied out of the byte buffer after the call instead of being read through
    // a cast pointer, which keeps the access within the language's aliasing and alignment rules.
    memcpy(&b, block.data(), sizeof b);
    return {b.primary_rc, b.secondary_rc};
}

Codes DefinePartner(const char *name, const char *alias,
                    const std::vector<std::string> &alts = {}) {
    return DefinePartner(MakePartnerLu(name, alias, alts));
}

// Reads the definitions from the node home, not through the verb, and returns each as "name=alias"
// in listing order. The check is an EXPECT because gtest's ASSERT macros need a function that
// returns void; on failure the caller gets whatever was listed.
std::vector<std::string> LocalList(const TempNodeHome &home) {
    std::vector<NODE_LOCAL_LU> lus;
    EXPECT_EQ(ListLocalLus(home.dir.c_str(), &lus), NODE_HOME_OK);
    std::vector<std::string> out;
    for (const auto &lu : lus)
        out.push_back(std::string(lu.lu_name) + "=" + lu.lu_alias);
    return out;
}

std::vector<std::string> PartnerList(const TempNodeHome &home) {
    std::vector<NodePartnerLu> lus;
    EXPECT_EQ(ListPartnerLus(home.dir.c_str(), &lus), NODE_HOME_OK);
    std::vector<std::string> out;
    for (const auto &lu : lus)
        out.push_back(std::string(lu.fqplu_name) + "=" + lu.plu_alias);
    return out;
}

TEST(Appc, RecordsLocalLuWithItsFieldsAndWritesOnlyTheCodes) {
    TempNodeHome home;
    DEFINE_LOCAL_LU_ZEPH b = MakeLocalLu("LU1", "ALIAS1");
    b.nau_address = 7;
    b.external_support = 1;
    // An embedded NUL and a 0xFF byte show that the link name is kept as eight raw bytes. The
    // later check uses memcmp because a string comparison would stop after LINK.
    memcpy(b.host_link_name, "LINK\0\x01\x02\xFF", 8);
    memcpy(b.lu_model_name, "MODEL12", 7);
    b.register_to_dns = 1;
    // Both codes start with values that are not ok, so the verb has to write them, on success too;
    // codes left alone would fail the comparison below.
    b.primary_rc = 0x5555;
    b.secondary_rc = 0x66666666;
    DEFINE_LOCAL_LU_ZEPH before = b;
    APPC(&b);
    EXPECT_EQ((Codes{b.primary_rc, b.secondary_rc}), ok);
    // Only the two codes are carried into the earlier copy, so a change to any other byte of the
    // block shows up in the memcmp.
    before.primary_rc = b.primary_rc;
    before.secondary_rc = b.secondary_rc;
    EXPECT_EQ(memcmp(&b, &before, sizeof b), 0) << "the node writes only the return codes";

    std::vector<NODE_LOCAL_LU> lus;
    ASSERT_EQ(ListLocalLus(home.dir.c_str(), &lus), NODE_HOME_OK);
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_STREQ(lus[0].lu_name, "LU1");
    EXPECT_STREQ(lus[0].lu_alias, "ALIAS1");
    EXPECT_EQ(lus[0].nau_address, 7);
    EXPECT_EQ(lus[0].external_support, 1);
    EXPECT_EQ(memcmp(lus[0].host_link_name, "LINK\0\x01\x02\xFF", 8), 0);
    EXPECT_EQ(memcmp(lus[0].lu_model_name, "MODEL12", 7), 0);
    EXPECT_EQ(lus[0].register_to_dns, 1);
}

TEST(Appc, RecordsPartnerLuWithAlternateAliasesBehindTheFixedPart) {
    TempNodeHome home;
    std::vector<std::string> alts;
    for (int i = 0; i < 255; ++i)
        alts.push_back("A" + std::to_string(i));
    alts[3] = ""; // an empty alternate alias is kept as empty
    // PALIAS fills the first six bytes of its field, and the two overwritten next lie directly
    // behind it. The listing must still read PALIAS.
    std::vector<unsigned char> block = MakePartnerLu("NETA.PLU1", "PALIAS", alts);
    // NUL padding counts as blank padding.
    memset(block.data() + offsetof(DEFINE_PARTNER_LU, plu_alias) + 6, 0, 2);
    ASSERT_EQ(DefinePartner(block), ok);

    std::vector<NodePartnerLu> lus;
    ASSERT_EQ(ListPartnerLus(home.dir.c_str(), &lus), NODE_HOME_OK);
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_STREQ(lus[0].fqplu_name, "NETA.PLU1");
    EXPECT_STREQ(lus[0].plu_alias, "PALIAS");
    EXPECT_EQ(lus[0].default_routing_preference, 1);
    // Compares count, order and contents at once: the empty alias must still stand at index 3,
    // with A4 to A254 in their places behind it.
    EXPECT_EQ(lus[0].alt_aliases, alts);
}

// The partner's address comes from the overlay behind the aliases, as the
// definition gave it; a redefinition takes the new one.
TEST(Appc, KeepsThePartnersAddressOfTheOverlay) {
    struct Case {
        const char *what;
        // The number of alternate aliases moves the overlay, whose offset is computed from this
        // count.
        size_t alts;
        std::string hostName; // the field's bytes, blank-padded
        uint32_t ip;          // network byte order
        // The address the listing must give: the host name if there is one, else the IP address in
        // dotted form, else an empty string.
        std::string address;
    };
    const uint32_t ip = htonl(0x0A01C825); // 10.1.200.37
    const std::string longName(220, 'h');
    // The explicit lengths 7 and 5 keep the NUL inside the std::string, which would otherwise end
    // there. Thus "p1", NUL, "junk" must be read as p1, while a name that begins with NUL counts
    // as none and lets the IP address through.
    const Case cases[] = {
        {"host name", 0, "partner.example.org", 0, "partner.example.org"},
        {"host name before the address", 2, "partner.example.org", ip, "partner.example.org"},
        {"address alone", 0, "", ip, "10.1.200.37"},
        {"address behind 255 aliases", 255, "", ip, "10.1.200.37"},
        {"neither", 0, "", 0, ""},
        {"leading blanks kept", 0, "  p.example", 0, "  p.example"},
        {"an inner NUL ends the name", 0, std::string("p1\0junk", 7), 0, "p1"},
        {"a first NUL: no name", 0, std::string("\0junk", 5), ip, "10.1.200.37"},
        {"the whole field", 0, longName, 0, longName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempNodeHome home;
        std::vector<std::string> alts;
        for (size_t i = 0; i < c.alts; ++i)
            alts.push_back("A" + std::to_string(i));
        std::vector<unsigned char> block = MakePartnerLu("NETA.PLU1", "P1", alts);
        unsigned char *overlay = block.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(c.alts);
        DEFINE_PARTNER_LU_ZEPH_OVERLAY o;
        // Blanks pad the host name and the other text, but a number made of blanks would not be
        // zero, so the mask and the address are set on their own afterwards.
        memset(&o, ' ', sizeof o);
        o.ip_address_mask = 0;
        o.partner_ip_addr = c.ip;
        // Copies the name without its length being checked, so a case may not hold more bytes than
        // partner_hostname has; the 220 characters of longName are meant to fill it.
        memcpy(o.partner_hostname, c.hostName.data(), c.hostName.size());
        memcpy(overlay, &o, sizeof o);
        ASSERT_EQ(DefinePartner(block), ok);
        std::vector<NodePartnerLu> lus;
        ASSERT_EQ(ListPartnerLus(home.dir.c_str(), &lus), NODE_HOME_OK);
        ASSERT_EQ(lus.size(), 1u);
        // Set even where the definition gave neither name nor address: "known to be empty" differs
        // from "never recorded", which a partner carried over from an older store shows as 0.
        EXPECT_EQ(lus[0].address_known, 1);
        EXPECT_EQ(lus[0].address, c.address);

        // The host name is blanked along with the new address, since a name that stayed would take
        // precedence and hide 10.0.0.1.
        o.partner_ip_addr = htonl(0x0A000001);
        memset(o.partner_hostname, ' ', sizeof o.partner_hostname);
        memcpy(overlay, &o, sizeof o);
        ASSERT_EQ(DefinePartner(block), ok);
        ASSERT_EQ(ListPartnerLus(home.dir.c_str(), &lus), NODE_HOME_OK);
        EXPECT_EQ(lus.at(0).address, "10.0.0.1") << "a redefinition takes the new address";
    }
}

// Two definitions made one after the other in a fresh home. The local and the partner test share
// these rows; the partner test puts NETA. before each name.
struct ConflictCase {
    const char *what;
    const char *firstName, *firstAlias, *secondName, *secondAlias;
    Codes expected;
    // Length of the listing after both attempts; it stays 1 when the second is refused or only
    // repeats the first.
    size_t definitionsAfter;
};

// The rows cross same or different name with same or different alias. A known alias under a new
// name gives aliasInUse, a known name under a new alias gives nameDefined, and only the row where
// both are new adds a definition.
const ConflictCase conflictCases[] = {
    {"identical repeat", "LU1", "ALIAS1", "LU1", "ALIAS1", ok, 1},
    {"alias of another name", "LU1", "ALIAS1", "LU2", "ALIAS1", aliasInUse, 1},
    {"name with another alias", "LU1", "ALIAS1", "LU1", "ALIAS2", nameDefined, 1},
    {"new name and alias", "LU1", "ALIAS1", "LU2", "ALIAS2", ok, 2},
};

TEST(Appc, LocalLuConflictsAreRejectedAndIdenticalRepeatsAccepted) {
    for (const ConflictCase &c : conflictCases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own home, as LU1 or ALIAS1 left by the row before would change the
        // result.
        TempNodeHome home;
        ASSERT_EQ(DefineLocal(c.firstName, c.firstAlias), ok);
        EXPECT_EQ(DefineLocal(c.secondName, c.secondAlias), c.expected);
        std::vector<std::string> lus = LocalList(home);
        EXPECT_EQ(lus.size(), c.definitionsAfter);
        // The first definition must come through a refused second one unchanged, so its name and
        // alias are checked as well as the count.
        EXPECT_EQ(lus[0], std::string(c.firstName) + "=" + c.firstAlias);
    }
}

TEST(Appc, PartnerLuConflictsAreRejectedAndIdenticalRepeatsAccepted) {
    for (const ConflictCase &c : conflictCases) {
        SCOPED_TRACE(c.what);
        TempNodeHome home;
        // A partner name needs its network part: without the dot the verb would answer badFqName
        // before any conflict could be seen.
        std::string first = std::string("NETA.") + c.firstName;
        std::string second = std::string("NETA.") + c.secondName;
        ASSERT_EQ(DefinePartner(first.c_str(), c.firstAlias), ok);
        EXPECT_EQ(DefinePartner(second.c_str(), c.secondAlias), c.expected);
        std::vector<std::string> lus = PartnerList(home);
        EXPECT_EQ(lus.size(), c.definitionsAfter);
        EXPECT_EQ(lus[0], first + "=" + c.firstAlias);
    }
}

// An alias has to be unique among local LUs and among partner LUs, but not across the two kinds.
TEST(Appc, LocalAndPartnerAliasesAreSeparate) {
    TempNodeHome home;
    EXPECT_EQ(DefineLocal("LU1", "SHARED"), ok);
    EXPECT_EQ(DefinePartner("NETA.PLU1", "SHARED"), ok);
}

TEST(Appc, RepeatWithOtherFieldsTakesThem) {
    TempNodeHome home;
    DEFINE_LOCAL_LU_ZEPH b = MakeLocalLu("LU1", "ALIAS1");
    b.nau_address = 1;
    ASSERT_EQ(DefineLocal(b), ok);
    // Name and alias stay the same, so this is a repeat and no conflict; the record must take the
    // new nau_address instead of keeping 1 or gaining a second entry.
    b.nau_address = 2;
    ASSERT_EQ(DefineLocal(b), ok);
    std::vector<NODE_LOCAL_LU> lus;
    ASSERT_EQ(ListLocalLus(home.dir.c_str(), &lus), NODE_HOME_OK);
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].nau_address, 2);
}

TEST(Appc, RejectsNamesAndAliasesTheNodeCannotDefine) {
    TempNodeHome home;
    struct LocalCase {
        const char *what;
        DEFINE_LOCAL_LU_ZEPH block;
        Codes expected;
    };
    DEFINE_LOCAL_LU_ZEPH controlAlias = MakeLocalLu("LU1", "AL");
    controlAlias.lu_alias[1] = '\n';
    DEFINE_LOCAL_LU_ZEPH nulInside = MakeLocalLu("LU1", "AL");
    // A zero byte between two characters is no padding, unlike the zero bytes at the end of an
    // alias that the partner test above has accepted.
    nulInside.lu_name[1] = 0x00;
    const LocalCase locals[] = {
        {"all blank", MakeLocalLu("", "AL"), badLuName},
        {"wildcard left", MakeLocalLu("LU*", "AL"), badLuName},
        {"small letters", MakeLocalLu("lu1", "AL"), badLuName},
        {"NUL inside", nulInside, badLuName},
        {"empty alias", MakeLocalLu("LU1", ""), badAlias},
        {"control byte in alias", controlAlias, badAlias},
    };
    for (const LocalCase &c : locals)
        EXPECT_EQ(DefineLocal(c.block), c.expected) << c.what;

    std::vector<unsigned char> badAlt = MakePartnerLu("NETA.PLU1", "PA", {"OK", "X"});
    // The alternate aliases begin right behind the fixed part, eight bytes each, so offset 8 is
    // the first byte of the second one. The first is valid, which shows that the check goes on
    // past it.
    badAlt[sizeof(DEFINE_PARTNER_LU) + 8] = 0x80;
    struct PartnerCase {
        const char *what;
        std::vector<unsigned char> block;
        Codes expected;
    };
    const PartnerCase partners[] = {
        {"no dot", MakePartnerLu("NETAPLU1", "PA", {}), badFqName},
        {"wildcard left", MakePartnerLu("NETA.PL*", "PA", {}), badFqName},
        {"all blank", MakePartnerLu("", "PA", {}), badFqName},
        {"empty alias", MakePartnerLu("NETA.PLU1", "", {}), badAlias},
        {"bad alternate alias", badAlt, badAlias},
    };
    for (const PartnerCase &c : partners)
        EXPECT_EQ(DefinePartner(c.block), c.expected) << c.what;

    // A refusal must leave no trace, so after all these attempts both lists are still empty.
    EXPECT_TRUE(LocalList(home).empty());
    EXPECT_TRUE(PartnerList(home).empty());
}

TEST(Appc, UnknownOpcodeGetsInvalidVerbAndNothingElseChanges) {
    TempNodeHome home;
    for (uint16_t opcode : {0x0000, 0x2221, 0x2237, 0x0022, 0xFFFF}) {
        DEFINE_LOCAL_LU_ZEPH b = MakeLocalLu("LU1", "ALIAS1");
        // Everything else in the block is a valid definition of LU1, so the opcode alone decides
        // the outcome, and the empty listing at the end shows that none was carried out.
        b.opcode = opcode;
        DEFINE_LOCAL_LU_ZEPH before = b;
        APPC(&b);
        EXPECT_EQ((Codes{b.primary_rc, b.secondary_rc}),
                  (Codes{QVN_PRC_INVALID_VERB, QVN_SRC_UNKNOWN_OPCODE}))
            << opcode;
        before.primary_rc = b.primary_rc;
        before.secondary_rc = b.secondary_rc;
        EXPECT_EQ(memcmp(&b, &before, sizeof b), 0);
    }
    EXPECT_TRUE(LocalList(home).empty());
}

TEST(Appc, WithoutNodeHomeReportsNodeFailure) {
    TempNodeHome home;
    // The environment belongs to the whole process and outlives this test, so the variable is set
    // back to the real home at the end.
    setenv("DPATH", "/nonexistent-zeph-home", 1);
    EXPECT_EQ(DefineLocal("LU1", "ALIAS1"), (Codes{QVN_PRC_NODE_FAILURE, QVN_SRC_NO_NODE_HOME}));
    EXPECT_EQ(DefinePartner("NETA.PLU1", "PA"),
              (Codes{QVN_PRC_NODE_FAILURE, QVN_SRC_NO_NODE_HOME}));
    setenv("DPATH", home.dir.c_str(), 1);
}

TEST(Appc, CorruptStateIsReportedAndLeftAsItWas) {
    TempNodeHome home;
    std::string path = home.dir + "/state/local_lus";
    {
        // The inner scope closes the stream, so the bytes are in the file before the verb looks
        // for definitions.
        std::ofstream f(path, std::ios::binary);
        f << "this is not a definition\n";
    }
    EXPECT_EQ(DefineLocal("LU1", "ALIAS1"), (Codes{QVN_PRC_NODE_FAILURE, QVN_SRC_STATE_ERROR}));
    // A definition written over unreadable state would destroy what could still be mended, so the
    // file must be the same byte for byte.
    EXPECT_EQ(ReadFile(path), "this is not a definition\n");
}

TEST(Appc, SecondProcessSeesAndChecksTheDefinitions) {
    TempNodeHome home;
    ASSERT_EQ(DefineLocal("LU1", "ALIAS1"), ok);
    ASSERT_EQ(DefinePartner("NETA.PLU1", "PALIAS1", {"ALT1", "ALT2"}), ok);

    // The probe runs as a process of its own, so what it prints about these definitions must come
    // from the node home and not from this process's memory.
    ProgramResult list = RunProgram({STANDIN_PROBE, "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "L LU1 ALIAS1\nP NETA.PLU1 PALIAS1 ALT1,ALT2\n");

    ProgramResult conflict = RunProgram({STANDIN_PROBE, "local", "LU2", "ALIAS1"});
    // Primary and secondary code in hex, for an alias that belongs to another name, here ALIAS1 of
    // LU1.
    EXPECT_EQ(conflict.out, "0002 00020001\n");
    ProgramResult added = RunProgram({STANDIN_PROBE, "partner", "NETB.PLU2", "PALIAS2"});
    EXPECT_EQ(added.out, "0000 00000000\n");
    EXPECT_EQ(PartnerList(home),
              (std::vector<std::string>{"NETA.PLU1=PALIAS1", "NETB.PLU2=PALIAS2"}));
}

TEST(Appc, DefinitionsSurviveQvstopAndGoWithResetNode) {
    TempNodeHome home;
    ASSERT_EQ(DefineLocal("LU1", "ALIAS1"), ok);
    ASSERT_EQ(DefinePartner("NETA.PLU1", "PALIAS1"), ok);
    std::string rsp =
        home.WriteConfig("ZEPH.RSP", SampleWithKorvel(ReadFile(home.configDir + "/SAMPLE.RSP")));
    ASSERT_EQ(RunProgram({NodeProgram("QVSTART"), rsp}).exitCode, 0);
    // The status is polled, as the node need not have reached 2 by the time QVSTART returns. After
    // QVSTOP it is read just once, so the stop must be complete when that program ends.
    ASSERT_TRUE(WaitUntil([] { return QueryNodeStatus() == 2; }, 20000));
    ASSERT_EQ(RunProgram({NodeProgram("QVSTOP"), "ABNORMAL"}).exitCode, 0);
    EXPECT_EQ(QueryNodeStatus(), 0);
    EXPECT_EQ(LocalList(home), std::vector<std::string>{"LU1=ALIAS1"});
    EXPECT_EQ(PartnerList(home), std::vector<std::string>{"NETA.PLU1=PALIAS1"});

    ASSERT_EQ(ResetNode(home.dir.c_str()), NODE_HOME_OK);
    EXPECT_TRUE(LocalList(home).empty());
    EXPECT_TRUE(PartnerList(home).empty());
    // Had LU1=ALIAS1 survived the reset, a second alias for LU1 would give nameDefined.
    EXPECT_EQ(DefineLocal("LU1", "OTHER"), ok) << "a reset node has forgotten the old alias";
}

TEST(Appc, ConcurrentDefinitionsFromSeveralProcessesLoseNothing) {
    TempNodeHome home;
    const int processes = 4, each = 25;
    std::vector<std::string> prefixes = {"LUA", "LUB", "LUC", "LUD"};
    // Started together, each process defines its own names.
    std::vector<std::thread> runners;
    // Sized before the threads start, so each writes an element of its own and the vector never
    // grows under them.
    std::vector<ProgramResult> results(processes);
    // The index is captured by value because the loop changes it while threads run; the rest may
    // be captured by reference since all threads are joined before it goes away.
    for (int p = 0; p < processes; ++p)
        runners.emplace_back([&, p] {
            results[p] = RunProgram({STANDIN_PROBE, "many", prefixes[p], std::to_string(each)});
        });
    for (auto &t : runners)
        t.join();
    for (const ProgramResult &r : results)
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> lus = LocalList(home);
    std::set<std::string> distinct(lus.begin(), lus.end());
    // Four processes with 25 names each make 100 definitions. An update lost between two writers
    // would make the list shorter, and a name recorded twice would make the set smaller than the
    // list.
    EXPECT_EQ(lus.size(), (size_t)(processes * each));
    EXPECT_EQ(distinct.size(), lus.size());
}

} // namespace
