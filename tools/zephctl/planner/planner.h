// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// planner.h - the name planner: which name each host of a subnet derives
// from a template with '*' wildcards under a mask, exactly as the verbs
// would (the template is prepared from the library's own ExtractHostBits
// and SxMap), and which hosts would share a name.
//
// A derived name depends only on the address bits that the wildcards
// consume: the lowest 5 x wildcards host bits of the mask. Hosts share a
// name exactly when they agree on the consumed bits that vary within the
// subnet, so the planner keeps one bit per distinct name (a bitmap indexed
// by those bits), never a table of names: a /8 needs two 2 MiB bitmaps.
// Large subnets are walked on several threads; the plan is the same
// whatever their number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zephctl {

struct PlanInput {
    std::string nameTemplate;  // ASCII: an LU name, or NETID.NAME
    uint32_t mask = 0;         // network byte order, as in the blocks
    uint32_t subnet = 0;       // network address, network byte order
    unsigned prefix = 32;      // subnet prefix length
    bool allAddresses = false; // also the network and broadcast addresses
    unsigned maxExamples = 3;  // shared names to show
    unsigned hostsPerExample = 4;
    unsigned threads = 0; // 0: as many as the subnet is worth and the process may use
};

// A name that more than one host would get.
struct SharedName {
    std::string name;
    uint64_t hosts = 0;             // how many hosts get it
    std::vector<uint32_t> examples; // the first of them, host byte order
};

struct Plan {
    bool fullyQualified = false; // template is NETID.NAME (17 bytes), else an LU name (8)
    unsigned wildcards = 0;
    uint64_t hosts = 0; // addresses named
    uint64_t distinctNames = 0;
    uint64_t sharedNames = 0;  // names that more than one host gets
    uint64_t hostsSharing = 0; // hosts whose name another host also gets
    // Address bit sets, host byte order (bit 0 = lowest bit of the last octet).
    uint32_t maskHostBits = 0;   // the mask's 0 bits
    uint32_t consumedBits = 0;   // host bits that the wildcards take
    uint32_t varyingBits = 0;    // bits that differ between hosts of the subnet
    uint32_t coveringBits = 0;   // consumed and varying: these tell hosts apart
    uint32_t unusedBits = 0;     // varying host bits that no wildcard takes
    uint32_t uncoveredBits = 0;  // varying bits that the mask makes network bits
    uint32_t constantBits = 0;   // consumed bits that the subnet fixes
    unsigned zeroWildcards = 0;  // wildcards that receive no host bit: always '0'
    unsigned fixedWildcards = 0; // wildcards alike for every host (zero ones included)
    std::vector<SharedName> shared;
    bool unique() const { return sharedNames == 0; }
};

enum class PlanResult {
    Ok,
    TemplateTooLong, // more than 8 bytes for an LU name, 17 for NETID.NAME
    BadTemplate,     // not a valid LU name or fully qualified name
    SubnetTooLarge,  // prefix below minPrefix
    HostBitsSet,     // the subnet address has bits beyond its prefix
};

// Subnets up to a /8 are planned.
constexpr unsigned minPrefix = 8;

// Plans the names. each, when given, receives every host (host byte order)
// with its derived name, in address order.
PlanResult MakePlan(const PlanInput &in, Plan &plan,
                    const std::function<void(uint32_t, const std::string &)> &each = {});

// Parses "A.B.C.D/P"; address in network byte order.
bool ParseCidr(const std::string &text, uint32_t &address, unsigned &prefix);

// The number of bits set, and an address bit set (host order) in dotted form.
unsigned CountBits(uint32_t bits);
std::string DottedBits(uint32_t hostOrderBits);

} // namespace zephctl
