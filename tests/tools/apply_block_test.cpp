// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A packed verb block is made again byte for byte: blocks of every shape of
// run and gap, and random ones.
#include "tools/zephctl/apply/apply_block.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

using zephctl::PackBlock;
using zephctl::UnpackBlock;

namespace {

// Sets the bytes of each half-open range [from, to) and leaves the rest zero. The values run from
// 0x40 to 0x7f, so a set byte is never mistaken for a gap, and they follow the position, so a run
// put back a few bytes off shows. Ranges must end within size; nothing here checks it.
std::vector<unsigned char> Filled(size_t size,
                                  std::initializer_list<std::pair<size_t, size_t>> at) {
    std::vector<unsigned char> b(size);
    for (auto [from, to] : at)
        for (size_t i = from; i < to; i++)
            b[i] = (unsigned char)(0x40 + i % 64);
    return b;
}

} // namespace

TEST(PackedBlock, ShapesComeBackWhole) {
    // In the case of small gaps, the zeros at 5, 9 to 10, 14 to 16 and 20 to 23 make the gaps of
    // one to four.
    struct Case {
        const char *what;
        std::vector<unsigned char> block;
    } cases[] = {
        {"empty", {}},
        {"all zeros", std::vector<unsigned char>(340)},
        {"one byte at the start", Filled(340, {{0, 1}})},
        {"one byte at the end", Filled(340, {{339, 340}})},
        {"gaps of one, two, three and four zeros",
         Filled(64, {{2, 5}, {6, 9}, {11, 14}, {17, 20}, {24, 30}})},
        {"a run longer than a run holds", Filled(1200, {{3, 1100}})},
        {"every byte set", Filled(600, {{0, 600}})},
        {"runs beyond 256 bytes in", Filled(2380, {{300, 317}, {2000, 2008}, {2372, 2380}})},
        {"the longest block there is", Filled(0xffff, {{0, 10}, {0xfff0, 0xffff}})},
    };
    for (const Case &c : cases) {
        const zephctl::PackedBlock p = PackBlock(c.block);
        EXPECT_EQ(UnpackBlock(p), c.block) << c.what;
    }
    // A name and an alias in a partner's 340 bytes take a tenth of them.
    EXPECT_LT(PackBlock(Filled(340, {{0, 2}, {4, 12}, {28, 45}, {45, 53}})).runs.size(), 60u);
}

TEST(PackedBlock, RandomBlocksComeBackWhole) {
    // The fixed seed gives the same blocks on each run, so a block number in a failure can be
    // found again.
    std::mt19937 rng(7);
    for (int n = 0; n < 500; n++) {
        std::vector<unsigned char> b(rng() % 3000);
        // A percentage from 0 to 99: at 0 the block stays all zeros, at 99 nearly every byte is
        // set.
        const unsigned density = rng() % 100;
        for (unsigned char &c : b)
            if (rng() % 100 < density) c = (unsigned char)(1 + rng() % 255);
        ASSERT_EQ(UnpackBlock(PackBlock(b)), b) << "block " << n << " of " << b.size() << " bytes";
    }
}

TEST(PackedBlock, ABlockBeyondWhatARunAddressesIsRefused) {
    // 0x10000 is one byte more than the longest block packed above, 0xffff, so the two tests hold
    // the limit from both sides.
    EXPECT_THROW(PackBlock(std::vector<unsigned char>(0x10000, 1)), std::length_error);
}
