// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_block.h - a verb block kept small while it waits for its turn.
// A state file's items are held all at once, and a filled block is mostly
// zeros (a partner LU's is some 340 bytes for a name and an alias): an item
// keeps only its runs of non-zero bytes, and the block is made again, byte
// for byte, when it is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zephctl {

struct PackedBlock {
    uint32_t size = 0; // the block's length
    // Each run: its offset (2 bytes, little-endian), its length (1 byte),
    // then its bytes.
    std::vector<unsigned char> runs;
};

PackedBlock PackBlock(const std::vector<unsigned char> &block);
std::vector<unsigned char> UnpackBlock(const PackedBlock &packed);

} // namespace zephctl
