// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The planner's prepared template against the library's SxMap: every name
// the planner derives, over sample subnets and masks (non-contiguous ones
// too), is the name the verbs would derive.
#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "names/names.h"
#include "tools/zephctl/planner/planner.h"
#include "tools/zephctl/planner/planner_template.h"

using namespace zephctl;

namespace {

// The address comes back in network byte order, as the planner's mask and SxMap take it. Addresses
// walked by the tests are in host order, so the two must not be mixed. A malformed literal is
// reported without stopping the test.
uint32_t Net(const char *dotted) {
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
    return a.s_addr;
}

// A name without a dot fills 8 positions and one with a dot 17, so "LU*" gains five blanks. resize
// would cut a longer template short, so new entries in the tables must fit these widths.
std::string Padded(const std::string &tmpl) {
    std::string t = tmpl;
    t.resize(t.find('.') == std::string::npos ? 8 : 17, ' ');
    return t;
}

// The reference name, blanks included. Only the address is swapped to network order here; the mask
// must already be in it. The '?' filling makes a position left unwritten differ from one that was
// written.
std::string Library(const std::string &padded, uint32_t addrHost, uint32_t mask) {
    std::string out(padded.size(), '?');
    SxMap((unsigned char *)out.data(), (const unsigned char *)padded.data(),
          (uint32_t)padded.size(), htonl(addrHost), mask);
    return out;
}

// The planner's route to a name has two steps: WildcardValue reduces the address to the bits the
// wildcards take, then FillName writes all t.length characters. The template must have been
// through PrepareTemplate first, with the same mask the reference uses.
std::string Prepared(const PreparedTemplate &t, uint32_t addrHost) {
    std::string out(t.length, '?');
    FillName(t, WildcardValue(t, addrHost), (unsigned char *)out.data());
    return out;
}

// These cover a lone wildcard, wildcards split by a letter, none at all, and both name lengths.
// Seven wildcards take 35 bits, more than an address has, so the leftmost ones run out of bits.
const char *const templates[] = {"LU*",     "LU***",       "LU*****",    "A*******",
                                 "LU*A**",  "PLAIN",       "NETA.LU***", "NETA.C*******",
                                 "N.X*Y**", "NETWORK1.LU*"};

const char *const masks[] = {"255.255.255.0", "255.0.0.0",   "0.0.0.0",       "255.255.255.255",
                             "255.255.240.0", "255.0.255.0", "170.85.170.85", "0.255.0.255",
                             "255.255.0.255", "128.0.0.1",   "15.240.15.240"};

} // namespace

// Ten templates under 19 masks with 2000 addresses each make 380,000 comparisons. The first
// difference ends the test and prints template, mask and address, which is enough to repeat it.
TEST(PlannerNames, PreparedTemplateDerivesWhatSxMapDerives) {
    // The fixed seed gives the same masks and addresses on every run, so a failure can be
    // reproduced.
    std::mt19937 random(14);
    for (const char *tmpl : templates) {
        const std::string padded = Padded(tmpl);
        std::vector<uint32_t> maskValues;
        for (const char *m : masks)
            maskValues.push_back(Net(m));
        for (int i = 0; i < 8; i++)
            maskValues.push_back((uint32_t)random());
        for (uint32_t mask : maskValues) {
            PreparedTemplate t;
            // Prepared once and then used for all 2000 addresses, so a FillName or WildcardValue
            // that disturbed the template would show in the later ones.
            PrepareTemplate(t, (const unsigned char *)padded.data(), (uint32_t)padded.size(), mask);
            for (int i = 0; i < 2000; i++) {
                // The first two addresses are the extremes, all bits 0 and all bits 1; the rest
                // are random.
                const uint32_t a = i < 2 ? (i ? 0xFFFFFFFFu : 0u) : (uint32_t)random();
                ASSERT_EQ(Prepared(t, a), Library(padded, a, mask))
                    << tmpl << " mask " << std::hex << ntohl(mask) << " address " << a;
            }
        }
    }
}

TEST(PlannerNames, PlanListsWhatSxMapDerivesForEveryHost) {
    struct Case {
        const char *tmpl, *mask, *cidr;
    } cases[] = {
        {"LU***", "255.255.252.0", "172.16.44.0/22"},
        {"NET1.C**", "255.0.255.0", "10.1.0.0/20"}, // non-contiguous, bits uncovered
        {"LU****", "170.85.170.85", "10.0.0.0/16"}, // every other bit a host bit
        {"LU**", "0.255.0.255", "192.168.0.0/18"},
        {"X***", "0.0.0.0", "10.200.0.0/17"},
        {"LU*****", "255.255.255.255", "10.0.0.0/24"}, // no host bits at all
    };
    for (const Case &c : cases) {
        PlanInput in;
        in.nameTemplate = c.tmpl;
        in.mask = Net(c.mask);
        ASSERT_TRUE(ParseCidr(c.cidr, in.subnet, in.prefix));
        // With the network and broadcast addresses kept, the walk starts at the subnet address
        // itself and has exactly 2^(32 - prefix) steps, 1024 for the /22.
        in.allAddresses = true;
        const std::string padded = Padded(c.tmpl);
        uint64_t listed = 0;
        uint32_t expected = ntohl(in.subnet);
        Plan plan;
        ASSERT_EQ(MakePlan(in, plan,
                           [&](uint32_t a, const std::string &name) {
                               // ASSERT_EQ here leaves only the callback, not the test: the walk
                               // goes on, and the host is not counted in listed, so the totals
                               // below fail too.
                               ASSERT_EQ(a, expected++) << c.cidr;
                               // The callback's name is compared with its trailing blanks, unlike
                               // the names in plan.shared, which carry none.
                               ASSERT_EQ(name, Library(padded, a, in.mask)) << c.cidr << " " << a;
                               listed++;
                           }),
                  PlanResult::Ok);
        EXPECT_EQ(listed, plan.hosts) << c.cidr;
        EXPECT_EQ(listed, uint64_t(1) << (32 - in.prefix)) << c.cidr;
    }
}

TEST(PlannerNames, SharedNamesAreThoseOfTheListedNames) {
    // The shared names shown are the first met a second time, walking the
    // hosts upward, each with its host count and its first hosts. Under
    // 255.0.255.0 the third octet is not covered: a name's third host comes
    // before other names' second ones.
    struct Case {
        // Both sides of the limit are met. "LU****" over the /14 has 2 + 8 covered bits, so 1024
        // shared names against a limit of 400; "LU***" over the /16 has 256 against 1000, so the
        // list is complete.
        const char *tmpl, *mask, *cidr;
        unsigned examples;
    } cases[] = {
        {"LU****", "255.0.255.0", "10.0.0.0/14", 400},
        {"LU***", "255.255.255.0", "10.1.0.0/16", 1000},
        {"LU**", "170.85.170.85", "10.0.0.0/15", 100},
        {"LU*", "255.255.255.0", "192.168.5.0/24", 40},
    };
    for (const Case &c : cases) {
        PlanInput in;
        in.nameTemplate = c.tmpl;
        in.mask = Net(c.mask);
        ASSERT_TRUE(ParseCidr(c.cidr, in.subnet, in.prefix));
        in.maxExamples = c.examples;
        in.hostsPerExample = 3;
        const std::string padded = Padded(c.tmpl);
        std::map<std::string, std::vector<uint32_t>> hostsOf;
        std::vector<std::string> order; // names in the order of their second host
        Plan plan;
        ASSERT_EQ(MakePlan(in, plan,
                           [&](uint32_t a, const std::string &) {
                               std::string name = Library(padded, a, in.mask);
                               name.erase(name.find_last_not_of(' ') + 1);
                               std::vector<uint32_t> &h = hostsOf[name];
                               h.push_back(a);
                               // Testing for exactly 2 enters each name once, at the moment it
                               // becomes shared; a third host must not enter it again.
                               if (h.size() == 2) order.push_back(name);
                           }),
                  PlanResult::Ok);
        // sharedNames counts every shared name, while the shared list stops at maxExamples. The
        // size check must pass before the loop indexes order with the same i.
        ASSERT_EQ(plan.sharedNames, order.size()) << c.cidr;
        ASSERT_EQ(plan.shared.size(), std::min<size_t>(c.examples, order.size())) << c.cidr;
        for (size_t i = 0; i < plan.shared.size(); i++) {
            const SharedName &s = plan.shared[i];
            const std::vector<uint32_t> &h = hostsOf[order[i]];
            ASSERT_EQ(s.name, order[i]) << c.cidr << " #" << i;
            EXPECT_EQ(s.hosts, h.size()) << c.cidr << " " << s.name;
            // A name with only two hosts shows both, hence the min with 3.
            EXPECT_EQ(s.examples,
                      std::vector<uint32_t>(h.begin(), h.begin() + std::min<size_t>(3, h.size())))
                << c.cidr << " " << s.name;
        }
    }
}
