// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The planner's walks. The hot loop runs over the hosts of one 256-address
// block at a time: the key bits of the three upper address bytes are looked
// up once per block, those of the lowest byte once per host.
#include "tools/zephctl/planner/planner_walk.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>

#include "tools/zephctl/planner/planner_threads.h"

namespace zephctl {

namespace {

// Chunks of at most this many hosts are handed to the threads: small
// enough that threads slowed by other work on the machine hold up little.
constexpr uint64_t maxChunkHosts = uint64_t(1) << 16;

struct Chunks {
    uint64_t size = 0;
    uint64_t count = 0;
};

Chunks Split(const Walk &w) {
    const uint64_t hosts = w.last - w.first + 1;
    Chunks c;
    if (w.threads <= 1) {
        c.size = hosts;
    } else {
        // Several chunks a thread, in whole 256-address blocks.
        c.size = (hosts / (uint64_t(w.threads) * 8) + 255) & ~uint64_t(255);
        c.size = std::clamp<uint64_t>(c.size, 256, maxChunkHosts);
    }
    c.count = (hosts + c.size - 1) / c.size;
    return c;
}

// Calls visit(address, key) for every host of [first, last], upward, while
// visit returns true; false when it stopped early.
template <class Visit> bool WalkKeys(const Walk &w, uint64_t first, uint64_t last, Visit &&visit) {
    const uint32_t *low = w.key[0];
    for (uint64_t a = first; a <= last;) {
        const uint64_t blockLast = std::min(last, a | 0xFF);
        const uint32_t high =
            w.key[1][(a >> 8) & 0xFF] | w.key[2][(a >> 16) & 0xFF] | w.key[3][(a >> 24) & 0xFF];
        const uint32_t base = (uint32_t)a & ~0xFFu;
        for (uint32_t x = (uint32_t)a & 0xFF, end = (uint32_t)blockLast & 0xFF; x <= end; x++)
            if (!visit(base | x, high | low[x])) return false;
        a = blockLast + 1;
    }
    return true;
}

KeyBitmap NewBitmap(const Walk &w) {
    return KeyBitmap(((uint64_t(1) << w.keyWidth) + 63) / 64);
}

} // namespace

void PrepareWalk(Walk &w, const PreparedTemplate &t, unsigned keyWidth, uint64_t first,
                 uint64_t last, unsigned threads) {
    w.keyWidth = keyWidth;
    w.first = first;
    w.last = last;
    w.threads = std::max(1u, threads);
    const uint32_t keyMask = (uint32_t)((uint64_t(1) << keyWidth) - 1);
    for (unsigned k = 0; k < 4; k++)
        for (unsigned x = 0; x < 256; x++)
            w.key[k][x] = t.byteValue[k][x] & keyMask;
}

NameCounts CountNames(const Walk &w, KeyBitmap &seen, KeyBitmap &shared) {
    seen = NewBitmap(w);
    shared = NewBitmap(w);
    const Chunks chunks = Split(w);
    std::atomic<uint64_t> distinct{0}, sharedKeys{0};
    RunChunks(chunks.count, w.threads, [&](uint64_t c) {
        const uint64_t first = w.first + c * chunks.size;
        const uint64_t last = std::min(w.last, first + chunks.size - 1);
        // The bits of one bitmap word gather in registers (keys of
        // neighbouring hosts mostly fall into the same word) and go to the
        // shared bitmaps in one atomic step each: which thread sets a bit
        // first changes nothing in the counts.
        uint64_t newKeys = 0, newShared = 0;
        uint32_t word = UINT32_MAX;
        uint64_t once = 0, twice = 0;
        auto flush = [&] {
            if (!once) return;
            const uint64_t before = std::atomic_ref(seen[word]).fetch_or(once);
            newKeys += (uint64_t)__builtin_popcountll(once & ~before);
            const uint64_t again = twice | (once & before);
            if (again) {
                const uint64_t was = std::atomic_ref(shared[word]).fetch_or(again);
                newShared += (uint64_t)__builtin_popcountll(again & ~was);
            }
        };
        WalkKeys(w, first, last, [&](uint32_t, uint32_t key) {
            if ((key >> 6) != word) [[unlikely]] {
                flush();
                word = key >> 6;
                once = twice = 0;
            }
            const uint64_t bit = uint64_t(1) << (key & 63);
            twice |= once & bit;
            once |= bit;
            return true;
        });
        flush();
        distinct += newKeys;
        sharedKeys += newShared;
    });
    return {distinct.load(), sharedKeys.load()};
}

std::vector<uint32_t> FirstSharedKeys(const Walk &w, KeyBitmap &shared, KeyBitmap &seen,
                                      uint64_t want) {
    std::vector<uint32_t> keys;
    if (want == 0) return keys;
    std::fill(seen.begin(), seen.end(), 0);
    // One thread: the order is that of the walk. It ends at the want-th
    // second meeting, which for a subnet with shared names comes early.
    WalkKeys(w, w.first, w.last, [&](uint32_t, uint32_t key) {
        const uint64_t bit = uint64_t(1) << (key & 63);
        uint64_t &s = shared[key >> 6];
        if (!(s & bit)) return true; // a key of one host, or one already taken
        uint64_t &m = seen[key >> 6];
        if (!(m & bit)) {
            m |= bit;
            return true;
        }
        s &= ~bit;
        keys.push_back(key);
        return keys.size() < want;
    });
    return keys;
}

std::vector<KeyHosts> HostsOfKeys(const Walk &w, const std::vector<uint32_t> &keys, unsigned perKey,
                                  KeyBitmap &scratch) {
    std::vector<KeyHosts> out(keys.size());
    if (keys.empty()) return out;
    std::fill(scratch.begin(), scratch.end(), 0);
    std::unordered_map<uint32_t, uint32_t> index;
    for (uint32_t i = 0; i < keys.size(); i++) {
        scratch[keys[i] >> 6] |= uint64_t(1) << (keys[i] & 63);
        index.emplace(keys[i], i);
    }
    // Each chunk counts its own hosts and keeps its first perKey addresses
    // of each key; merged in chunk order they are the first of the subnet.
    struct ChunkHosts {
        std::vector<std::pair<uint32_t, uint64_t>> counts;   // key index, hosts
        std::vector<std::pair<uint32_t, uint32_t>> examples; // key index, address
    };
    const Chunks chunks = Split(w);
    std::vector<ChunkHosts> results(chunks.count);
    RunChunks(chunks.count, w.threads, [&](uint64_t c) {
        const uint64_t first = w.first + c * chunks.size;
        const uint64_t last = std::min(w.last, first + chunks.size - 1);
        std::vector<uint64_t> count(keys.size());
        ChunkHosts &r = results[c];
        WalkKeys(w, first, last, [&](uint32_t address, uint32_t key) {
            if (!(scratch[key >> 6] & (uint64_t(1) << (key & 63)))) [[likely]]
                return true;
            const uint32_t i = index.find(key)->second;
            if (count[i]++ < perKey) r.examples.push_back({i, address});
            return true;
        });
        for (uint32_t i = 0; i < count.size(); i++)
            if (count[i]) r.counts.push_back({i, count[i]});
    });
    for (const ChunkHosts &r : results) {
        for (auto [i, n] : r.counts)
            out[i].hosts += n;
        for (auto [i, address] : r.examples)
            if (out[i].examples.size() < perKey) out[i].examples.push_back(address);
    }
    return out;
}

} // namespace zephctl
