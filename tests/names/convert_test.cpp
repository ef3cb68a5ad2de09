// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ASCII/EBCDIC conversion: the two tables are exact inverses, the name
// characters map as the node expects, and exactly n bytes are touched.
#include <gtest/gtest.h>

#include <string.h>

#include "names/names.h"

namespace {

TEST(Convert, TablesAreExactInversesOverAllBytes) {
    unsigned char all[256], there[256], back[256];
    for (int i = 0; i < 256; ++i)
        all[i] = (unsigned char)i;
    Asc2Bcd(there, all, 256);
    Bcd2Asc(back, there, 256);
    EXPECT_EQ(memcmp(all, back, 256), 0);
    Bcd2Asc(there, all, 256);
    Asc2Bcd(back, there, 256);
    EXPECT_EQ(memcmp(all, back, 256), 0);
    // A bijection: every EBCDIC byte is hit once.
    int seen[256] = {0};
    for (int i = 0; i < 256; ++i)
        seen[asc2BcdTable[i]]++;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(seen[i], 1) << i;
}

struct Pair {
    unsigned char ascii, ebcdic;
};

TEST(Convert, NameCharactersAndKnownBytes) {
    const Pair pairs[] = {
        {0x20, 0x40}, {0x00, 0x00}, {'.', 0x4B},  {'*', 0x5C},  {'$', 0x5B},  {'#', 0x7B},
        {'@', 0x7C},  {'A', 0xC1},  {'I', 0xC9},  {'J', 0xD1},  {'R', 0xD9},  {'S', 0xE2},
        {'Z', 0xE9},  {'0', 0xF0},  {'9', 0xF9},  {'[', 0xAD},  {']', 0xBD},  {'^', 0x5F},
        {'!', 0x5A},  {'|', 0x4F},  {0x1C, 0x22}, {0x1E, 0x35}, {0x80, 0x43}, {0x81, 0x20},
    };
    for (const Pair &p : pairs) {
        unsigned char a = p.ascii, e = 0, back = 0;
        Asc2Bcd(&e, &a, 1);
        EXPECT_EQ(e, p.ebcdic) << "ascii 0x" << std::hex << (int)p.ascii;
        Bcd2Asc(&back, &p.ebcdic, 1);
        EXPECT_EQ(back, p.ascii) << "ebcdic 0x" << std::hex << (int)p.ebcdic;
    }
    // EBCDIC 0x20 is not a blank.
    unsigned char e = 0x20, a = 0;
    Bcd2Asc(&a, &e, 1);
    EXPECT_EQ(a, 0x81);
}

TEST(Convert, TouchesExactlyNBytesAndWorksInPlace) {
    unsigned char src[18] = "NETA.LU*** \0\0  X", dst[18], inPlace[18];
    memset(dst, 0xEE, sizeof dst);
    memcpy(inPlace, src, sizeof src);
    EXPECT_EQ(Asc2Bcd(dst, src, 17), 17u);
    EXPECT_EQ(dst[17], 0xEE);
    Asc2Bcd(inPlace, inPlace, 17);
    EXPECT_EQ(memcmp(dst, inPlace, 17), 0);
    EXPECT_EQ(Bcd2Asc(dst, src, 0), 0u);
    EXPECT_EQ(dst[0], asc2BcdTable[src[0]]);
}

} // namespace
