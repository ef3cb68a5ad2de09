// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The name planner against names worked out by hand and against an oracle
// written here from the rules of wildcard filling, on small subnets.
#include <arpa/inet.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zephctl/planner/planner.h"

using namespace zephctl;

namespace {

// The result is in network byte order. The planner's example addresses are in host order, so the
// checks on them wrap this in ntohl.
uint32_t Net(const char *dotted) {
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
    return a.s_addr;
}

// Fields not set here keep the planner's defaults, which leave out a subnet's network and
// broadcast addresses. EXPECT is used because ASSERT cannot stand in a function that returns a
// value.
PlanInput Input(const std::string &tmpl, const char *mask, const char *cidr) {
    PlanInput in;
    in.nameTemplate = tmpl;
    in.mask = Net(mask);
    EXPECT_TRUE(ParseCidr(cidr, in.subnet, in.prefix)) << cidr;
    return in;
}

// Names reach the callback padded with blanks, whereas the expected names in the tables are
// written without them.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Every host's name, in address order.
std::vector<std::pair<uint32_t, std::string>> Names(const PlanInput &in, Plan &plan) {
    // Besides returning the names, the call fills plan, so a caller can check the totals against
    // the list from the same run.
    std::vector<std::pair<uint32_t, std::string>> out;
    EXPECT_EQ(MakePlan(in, plan,
                       [&](uint32_t a, const std::string &n) {
                           out.push_back({a, Trim(n)});
                       }),
              PlanResult::Ok);
    return out;
}

// The oracle: host bits gathered from the lowest mask 0 bit upward, then the
// wildcards filled from the right, 5 bits each, from "0-9" and the capitals
// without E, I, O and U.
std::string Oracle(const std::string &tmpl, uint32_t addrHost, uint32_t maskHost) {
    // Ten digits and 22 letters make 32 characters, so any 5-bit value is a valid index.
    static const char alphabet[] = "0123456789ABCDFGHJKLMNPQRSTVWXYZ";
    uint32_t bits = 0, out = 0;
    for (int b = 0; b < 32; b++)
        if (!(maskHost & (1u << b))) {
            if (addrHost & (1u << b)) bits |= 1u << out;
            out++;
        }
    std::string name = tmpl;
    // Once the bits run out the remaining wildcards become '0'; bits left after the leftmost
    // wildcard are dropped.
    for (size_t i = name.size(); i-- > 0;)
        if (name[i] == '*') {
            name[i] = alphabet[bits & 31];
            bits >>= 5;
        }
    return name;
}

} // namespace

// The first row by hand: 77 is 0x4D, whose low five bits are 13, the letter D, and whose remaining
// bits are 2; the third wildcard gets nothing, hence LU02D.
TEST(Planner, DerivesTheWorkedExamples) {
    struct Case {
        const char *addr, *mask, *tmpl, *name;
    } cases[] = {
        {"192.168.5.77", "255.255.255.0", "LU***", "LU02D"},
        {"10.1.200.37", "0.0.0.0", "A*******", "A0503K15"},
        {"10.1.200.37", "255.0.255.0", "LU***", "LU095"}, // non-contiguous mask
        {"172.16.45.201", "255.255.240.0", "LU****", "LU03F9"},
        {"192.168.5.77", "255.255.255.0", "LU*****", "LU0002D"}, // more wildcards than bits
        {"192.168.5.77", "255.255.255.255", "LU**", "LU00"},
        {"192.168.5.77", "255.255.255.0", "NETA.LU***", "NETA.LU02D"},
        {"10.1.200.37", "255.255.0.0", "NETA.PL**", "NETA.PL15"},
        {"10.1.200.37", "255.255.0.0", "PLAIN", "PLAIN"},
    };
    for (const Case &c : cases) {
        Plan plan;
        // A /32 makes a plan of one host, the address itself, so each row tests a single
        // derivation through the whole planner.
        auto names = Names(Input(c.tmpl, c.mask, (std::string(c.addr) + "/32").c_str()), plan);
        ASSERT_EQ(names.size(), 1u) << c.tmpl;
        EXPECT_EQ(names[0].second, c.name) << c.addr << " " << c.mask << " " << c.tmpl;
    }
}

TEST(Planner, AgreesWithTheOracleOnWholeSubnets) {
    struct Case {
        const char *tmpl, *mask, *cidr;
    } cases[] = {
        {"LU***", "255.255.252.0", "172.16.44.0/22"},
        {"LU*", "255.255.255.0", "192.168.5.0/24"},
        {"NET1.C**", "255.0.255.0", "10.1.0.0/20"}, // non-contiguous, bits uncovered
        {"X**", "255.255.255.240", "10.9.8.0/23"},
    };
    for (const Case &c : cases) {
        PlanInput in = Input(c.tmpl, c.mask, c.cidr);
        Plan plan;
        auto names = Names(in, plan);
        std::map<std::string, int> count;
        for (auto &[addr, name] : names) {
            // The oracle wants host order: the callback's address already is, the mask is not.
            EXPECT_EQ(name, Oracle(c.tmpl, addr, ntohl(in.mask))) << c.cidr << " " << addr;
            count[name]++;
        }
        // shared counts names and sharing the hosts that bear them, so a name with 8 hosts adds 1
        // to the first and 8 to the second.
        uint64_t shared = 0, sharing = 0;
        for (auto &[name, n] : count)
            if (n > 1) {
                shared++;
                sharing += n;
            }
        EXPECT_EQ(plan.hosts, names.size()) << c.cidr;
        EXPECT_EQ(plan.distinctNames, count.size()) << c.cidr;
        EXPECT_EQ(plan.sharedNames, shared) << c.cidr;
        EXPECT_EQ(plan.hostsSharing, sharing) << c.cidr;
        EXPECT_EQ(plan.unique(), shared == 0) << c.cidr;
    }
}

TEST(Planner, FindsAKnownCollisionWithExamples) {
    // One wildcard takes 5 of the 8 host bits: .1 and .33 both give LU1.
    PlanInput in = Input("LU*", "255.255.255.0", "192.168.5.0/24");
    // All 32 names are shared here, so the limit of 2 cuts the list.
    in.maxExamples = 2;
    Plan plan;
    ASSERT_EQ(MakePlan(in, plan), PlanResult::Ok);
    EXPECT_FALSE(plan.unique());
    EXPECT_EQ(plan.hosts, 254u);
    EXPECT_EQ(plan.distinctNames, 32u);
    // The lone wildcard takes bits 0 to 4; bits 5 to 7 are host bits that reach no wildcard.
    EXPECT_EQ(plan.unusedBits, 0xE0u);
    EXPECT_EQ(plan.uncoveredBits, 0u);
    ASSERT_EQ(plan.shared.size(), 2u);
    // LU1 comes before LU0 because .0 is the network address and is left out: .32 is then the
    // first host of LU0, and .33 is the first to repeat a name. LU1 falls to .1, .33 and so on up
    // to .225, eight hosts.
    EXPECT_EQ(plan.shared[0].name, "LU1");
    EXPECT_EQ(plan.shared[0].hosts, 8u);
    ASSERT_GE(plan.shared[0].examples.size(), 2u);
    EXPECT_EQ(plan.shared[0].examples[0], ntohl(Net("192.168.5.1")));
    EXPECT_EQ(plan.shared[0].examples[1], ntohl(Net("192.168.5.33")));
}

TEST(Planner, ReportsBitsTheMaskLeavesUncovered) {
    // The subnet spans a /16 but the mask makes the third octet network bits:
    // 10.1.0.1 and 10.1.1.1 get the same name.
    PlanInput in = Input("LU**", "255.255.255.0", "10.1.0.0/16");
    Plan plan;
    ASSERT_EQ(MakePlan(in, plan), PlanResult::Ok);
    // Uncovered bits vary in the subnet but are network bits to the mask; unused bits are host
    // bits for which no wildcard is left. Two wildcards have room for all 8 host bits, so only the
    // first kind appears.
    EXPECT_EQ(plan.uncoveredBits, 0x0000FF00u);
    EXPECT_EQ(plan.unusedBits, 0u);
    EXPECT_EQ(plan.coveringBits, 0xFFu);
    EXPECT_EQ(plan.distinctNames, 256u);
    ASSERT_FALSE(plan.shared.empty());
    EXPECT_EQ(plan.shared[0].name, "LU01");
    EXPECT_EQ(plan.shared[0].examples[1], ntohl(Net("10.1.1.1")));
}

TEST(Planner, UniqueWhenTheWildcardsCoverTheSubnet) {
    PlanInput in = Input("LU***", "255.255.255.0", "192.168.5.0/24");
    Plan plan;
    ASSERT_EQ(MakePlan(in, plan), PlanResult::Ok);
    EXPECT_TRUE(plan.unique());
    EXPECT_EQ(plan.distinctNames, 254u);
    EXPECT_EQ(plan.unusedBits | plan.uncoveredBits, 0u);
    EXPECT_EQ(plan.zeroWildcards, 1u); // 8 host bits feed two of the three
    EXPECT_TRUE(plan.shared.empty());
}

// A /30 loses two of its four addresses unless all are asked for. A /31 and a /32 have none to
// spare and keep 2 and 1.
TEST(Planner, CountsHostsWithAndWithoutNetworkAndBroadcast) {
    struct Case {
        const char *cidr;
        bool all;
        uint64_t hosts;
    } cases[] = {
        {"10.0.0.0/30", false, 2}, {"10.0.0.0/30", true, 4},    {"10.0.0.0/31", false, 2},
        {"10.0.0.7/32", false, 1}, {"10.0.0.0/24", false, 254},
    };
    for (const Case &c : cases) {
        PlanInput in = Input("LU***", "0.0.0.0", c.cidr);
        in.allAddresses = c.all;
        Plan plan;
        ASSERT_EQ(MakePlan(in, plan), PlanResult::Ok) << c.cidr;
        EXPECT_EQ(plan.hosts, c.hosts) << c.cidr << (c.all ? " all" : "");
    }
}

// A part may not begin with a digit or a wildcard, wildcards belong after the dot, lower case is
// refused, and a part has at most 8 characters: "LUNAME***" has 9.
TEST(Planner, RefusesWhatItCannotPlan) {
    struct Case {
        const char *tmpl, *cidr;
        PlanResult result;
    } cases[] = {
        {"1LU*", "10.0.0.0/24", PlanResult::BadTemplate},
        {"*LU", "10.0.0.0/24", PlanResult::BadTemplate},
        {"lu*", "10.0.0.0/24", PlanResult::BadTemplate},
        {"NETA.*LU", "10.0.0.0/24", PlanResult::BadTemplate},
        {"NE*A.LU", "10.0.0.0/24", PlanResult::BadTemplate},
        {"LUNAME***", "10.0.0.0/24", PlanResult::TemplateTooLong},
        {"NETWORK1.LUNAME***", "10.0.0.0/24", PlanResult::TemplateTooLong},
        {"LU***", "10.0.0.0/7", PlanResult::SubnetTooLarge},
        {"LU***", "10.0.0.1/24", PlanResult::HostBitsSet},
    };
    for (const Case &c : cases) {
        Plan plan;
        // Input expects ParseCidr to accept every row, so a /7 and an address with host bits set
        // are well formed and it is MakePlan that refuses them.
        EXPECT_EQ(MakePlan(Input(c.tmpl, "255.255.255.0", c.cidr), plan), c.result)
            << c.tmpl << " " << c.cidr;
    }
}

TEST(Planner, ParsesOnlyWellFormedCidr) {
    uint32_t a;
    unsigned p;
    EXPECT_TRUE(ParseCidr("10.1.0.0/16", a, p));
    EXPECT_EQ(p, 16u);
    EXPECT_EQ(a, Net("10.1.0.0"));
    // In turn: no slash, no digits after it, a prefix above 32, three octets, a trailing letter, a
    // sign, a leading blank and a leading zero. What a and p hold after a refusal is not checked.
    for (const char *bad : {"10.1.0.0", "10.1.0.0/", "10.1.0.0/33", "10.1.0/16", "10.1.0.0/1x",
                            "10.1.0.0/+8", " 10.1.0.0/16", "10.1.0.0/016"})
        EXPECT_FALSE(ParseCidr(bad, a, p)) << bad;
}
