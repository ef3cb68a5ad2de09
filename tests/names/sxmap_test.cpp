// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Wildcard filling from the host bits of an address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>
#include <string>

#include "names/names.h"

namespace {

uint32_t Ip(const char *dotted) {
    struct in_addr a;
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
    return a.s_addr; // network byte order
}

std::string Fill(const std::string &tmpl, const char *addr, const char *mask) {
    std::string out(tmpl.size(), '?');
    SxMap((unsigned char *)out.data(), (const unsigned char *)tmpl.data(), (uint32_t)tmpl.size(),
          Ip(addr), Ip(mask));
    return out;
}

struct Case {
    const char *tmpl;
    size_t width;
    const char *addr, *mask;
    const char *expect;
};

TEST(SxMap, Examples) {
    const Case cases[] = {
        // The fourth octet 77 = 2 * 32 + 13: "2", then "D".
        {"NETA.LU***", 17, "192.168.5.77", "255.255.255.0", "NETA.LU02D"},
        // 12 host bits: 13 * 256 + 201 = 3529.
        {"LU****", 8, "172.16.45.201", "255.255.240.0", "LU03F9"},
        // More wildcards than host bits: the leftmost become "0".
        {"LU*****", 8, "192.168.5.77", "255.255.255.0", "LU0002D"},
        // Mask 0: the whole address is host bits.
        {"A*******", 8, "10.1.200.37", "0.0.0.0", "A0503K15"},
        // No host bits at all.
        {"LU**", 8, "10.1.200.37", "255.255.255.255", "LU00"},
        // Non-contiguous mask: the second octet above the fourth, 293.
        {"LU***", 8, "10.1.200.37", "255.0.255.0", "LU095"},
        // No wildcard: unchanged.
        {"NETA.LU1", 17, "10.1.200.37", "0.0.0.0", "NETA.LU1"},
        // Partner example: 200 * 256 + 37 under 255.255.0.0 -> "15" in two.
        {"NETA.PL**", 17, "10.1.200.37", "255.255.0.0", "NETA.PL15"},
    };
    for (const Case &c : cases) {
        std::string tmpl = c.tmpl, expect = c.expect;
        tmpl.resize(c.width, ' ');
        expect.resize(c.width, ' ');
        EXPECT_EQ(Fill(tmpl, c.addr, c.mask), expect) << c.tmpl << " " << c.addr << "/" << c.mask;
    }
}

TEST(SxMap, InPlaceEqualsSeparateBuffersAndNothingOutsideIsTouched) {
    unsigned char tmpl[20] = "NETA.L*U*X**      ";
    unsigned char separate[20], inPlace[20];
    memset(separate, 0xEE, sizeof separate);
    memcpy(inPlace, tmpl, sizeof tmpl);
    inPlace[17] = 0xEE;
    SxMap(separate, tmpl, 17, Ip("10.99.3.250"), Ip("255.0.0.0"));
    SxMap(inPlace, inPlace, 17, Ip("10.99.3.250"), Ip("255.0.0.0"));
    EXPECT_EQ(memcmp(separate, inPlace, 17), 0);
    EXPECT_EQ(separate[17], 0xEE);
    EXPECT_EQ(inPlace[17], 0xEE);
}

TEST(SxMap, HostBitsAreAParallelExtractionUnderTheInvertedMask) {
    const struct {
        const char *addr, *mask;
        uint32_t bits;
    } cases[] = {
        {"192.168.5.77", "255.255.255.0", 77},
        {"172.16.45.201", "255.255.240.0", 3529},
        {"10.1.200.37", "255.0.255.0", 293},
        {"10.1.200.37", "255.255.255.255", 0},
        {"10.1.200.37", "0.0.0.0", 0x0A01C825},
        {"255.255.255.255", "170.170.170.170", 0xFFFF}, // every other bit
        {"128.0.0.1", "127.255.255.254", 3},            // first and last bit
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractHostBits(Ip(c.addr), Ip(c.mask)), c.bits) << c.addr << "/" << c.mask;
}

TEST(SxMap, FilledNamesPassTheNameChecksAgain) {
    // Every 5-bit value lands on a name character that is never a problem
    // at the wildcard's position.
    for (uint32_t host = 0; host < 1024; ++host) {
        unsigned char name[8] = {'L', '*', '*', ' ', ' ', ' ', ' ', ' '};
        SxMap(name, name, 8, htonl(host), 0);
        ASSERT_EQ(ValidateLuName(name), 0) << host;
    }
}

} // namespace
