// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// planner_walk.h - the planner's walks over a subnet's hosts. Each host is
// reduced to its key: the bits of its wildcard value that differ within the
// subnet (the rest of the value is the same for every host). Hosts share a
// name exactly when they share a key, so the walks keep bitmaps indexed by
// key, never names. The walks split the hosts into chunks run on several
// threads; every result is the same whatever the number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/zephctl/planner/planner_template.h"

namespace zephctl {

struct Walk {
    unsigned keyWidth = 0; // bits in a key
    uint64_t first = 0;    // first and last host, host byte order
    uint64_t last = 0;
    unsigned threads = 1;
    uint32_t key[4][256] = {}; // the key bits of each address byte (as PreparedTemplate)
};

void PrepareWalk(Walk &w, const PreparedTemplate &t, unsigned keyWidth, uint64_t first,
                 uint64_t last, unsigned threads);

// One bit per key.
using KeyBitmap = std::vector<uint64_t>;

struct NameCounts {
    uint64_t distinct = 0; // keys that some host has
    uint64_t shared = 0;   // keys that more than one host has
};

// Counts the names of all hosts. Leaves in seen the keys that occur and in
// shared those that occur more than once.
NameCounts CountNames(const Walk &w, KeyBitmap &seen, KeyBitmap &shared);

// The first want keys of shared (as CountNames left it) in the order in
// which, walking the hosts upward, each is met for the second time. Uses
// seen as scratch; clears the bits of the keys it returns from shared.
std::vector<uint32_t> FirstSharedKeys(const Walk &w, KeyBitmap &shared, KeyBitmap &seen,
                                      uint64_t want);

struct KeyHosts {
    uint64_t hosts = 0;             // hosts with the key
    std::vector<uint32_t> examples; // the first of them, upward, at most perKey
};

// For each of keys (distinct), its hosts. Uses scratch as a bitmap.
std::vector<KeyHosts> HostsOfKeys(const Walk &w, const std::vector<uint32_t> &keys, unsigned perKey,
                                  KeyBitmap &scratch);

} // namespace zephctl
