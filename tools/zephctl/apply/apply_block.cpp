// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Packing a verb block into its non-zero runs.
#include "tools/zephctl/apply/apply_block.h"

#include <cstring>
#include <stdexcept>

namespace zephctl {

namespace {

// A gap of fewer zeros than a run's header costs is kept inside the run.
const size_t runHeader = 3;
const size_t maxRun = 255;
const size_t maxOffset = 0xffff;

} // namespace

PackedBlock PackBlock(const std::vector<unsigned char> &block) {
    // No verb block comes near what a run's offset can address.
    if (block.size() > maxOffset) throw std::length_error("verb block too long to pack");
    PackedBlock p;
    p.size = (uint32_t)block.size();
    size_t i = 0;
    while (i < block.size()) {
        if (block[i] == 0) {
            i++;
            continue;
        }
        // The run ends at a gap of runHeader zeros, at its longest, or at the end.
        size_t end = i, zeros = 0;
        while (end < block.size() && end - i < maxRun && zeros < runHeader) {
            zeros = block[end] == 0 ? zeros + 1 : 0;
            end++;
        }
        end -= zeros;
        p.runs.push_back((unsigned char)(i & 0xff));
        p.runs.push_back((unsigned char)(i >> 8));
        p.runs.push_back((unsigned char)(end - i));
        p.runs.insert(p.runs.end(), block.begin() + (ptrdiff_t)i, block.begin() + (ptrdiff_t)end);
        i = end;
    }
    p.runs.shrink_to_fit();
    return p;
}

std::vector<unsigned char> UnpackBlock(const PackedBlock &packed) {
    std::vector<unsigned char> block(packed.size);
    size_t at = 0;
    while (at + runHeader <= packed.runs.size()) {
        const size_t offset = packed.runs[at] | (size_t)packed.runs[at + 1] << 8;
        const size_t length = packed.runs[at + 2];
        at += runHeader;
        // Made by PackBlock: every run lies within the block and the runs.
        if (offset + length > block.size() || at + length > packed.runs.size())
            throw std::logic_error("packed verb block damaged");
        memcpy(block.data() + offset, packed.runs.data() + at, length);
        at += length;
    }
    return block;
}

} // namespace zephctl
