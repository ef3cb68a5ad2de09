// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The name planner: checks the input, works out which host bits the
// wildcards take, and walks the subnet with the template prepared once
// (planner_template.h, planner_walk.h).
#include "tools/zephctl/planner/planner.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "api/tool_door.h"
#include "tools/zephctl/planner/planner_template.h"
#include "tools/zephctl/planner/planner_threads.h"
#include "tools/zephctl/planner/planner_walk.h"

namespace zephctl {

namespace {

// One thread walks this many hosts in about 0.1 ms, a few times what it
// costs to start a thread: subnets this small stay on one thread.
constexpr uint64_t hostsPerThread = uint64_t(1) << 16;

// The address bits of the mask's host bits, lowest first.
std::vector<unsigned> HostBitPositions(uint32_t maskHostOrder) {
    std::vector<unsigned> positions;
    for (unsigned bit = 0; bit < 32; bit++)
        if (!(maskHostOrder & (1u << bit))) positions.push_back(bit);
    return positions;
}

unsigned CeilDiv5(unsigned bits) {
    return (bits + 4) / 5;
}

} // namespace

PlanResult MakePlan(const PlanInput &in, Plan &plan,
                    const std::function<void(uint32_t, const std::string &)> &each) {
    plan = Plan{};
    const std::string &t = in.nameTemplate;
    plan.fullyQualified = t.find('.') != std::string::npos;
    const uint32_t length = plan.fullyQualified ? 17 : 8;
    if (t.size() > length) return PlanResult::TemplateTooLong;
    unsigned char tmpl[17];
    memset(tmpl, ' ', sizeof tmpl);
    memcpy(tmpl, t.data(), t.size());
    if (plan.fullyQualified) {
        unsigned char netId[8], name[8];
        if (ParseFqName(tmpl, netId, name) != 0) return PlanResult::BadTemplate;
    } else if (ValidateLuName(tmpl) != 0) {
        return PlanResult::BadTemplate;
    }
    if (in.prefix < minPrefix || in.prefix > 32) return PlanResult::SubnetTooLarge;

    // Wildcard positions and the host bits each one takes, worked out once.
    PreparedTemplate prepared;
    PrepareTemplate(prepared, tmpl, length, in.mask);
    plan.wildcards = prepared.wildcards;

    const uint32_t maskH = ntohl(in.mask);
    const uint32_t varying = in.prefix == 32 ? 0 : (0xFFFFFFFFu >> in.prefix);
    const uint32_t base = ntohl(in.subnet);
    if (base & varying) return PlanResult::HostBitsSet;

    std::vector<unsigned> hostBits = HostBitPositions(maskH);
    const unsigned capacity = 5 * plan.wildcards;
    for (unsigned j = 0; j < hostBits.size() && j < capacity; j++)
        plan.consumedBits |= 1u << hostBits[j];
    plan.maskHostBits = ~maskH;
    plan.varyingBits = varying;
    plan.coveringBits = plan.consumedBits & varying;
    plan.unusedBits = plan.maskHostBits & ~plan.consumedBits & varying;
    plan.uncoveredBits = maskH & varying;
    plan.constantBits = plan.consumedBits & ~varying;
    const unsigned fed = CeilDiv5((unsigned)hostBits.size());
    const unsigned b = CountBits(plan.coveringBits);
    plan.zeroWildcards = plan.wildcards - std::min(plan.wildcards, fed);
    plan.fixedWildcards = plan.wildcards - std::min(plan.wildcards, CeilDiv5(b));

    // The hosts: the whole subnet, without its network and broadcast
    // addresses where it has more than two.
    uint64_t first = base, last = uint64_t(base) + varying;
    if (!in.allAddresses && in.prefix <= 30) {
        first++;
        last--;
    }

    // The key of a host is its wildcard value's lowest b bits: the
    // covering bits are the lowest consumed host bits. The bits above them
    // come from the fixed part of the subnet and are the same for every
    // host.
    const uint32_t fixedValue = WildcardValue(prepared, base) & ~(uint32_t)((uint64_t(1) << b) - 1);
    const uint64_t hosts = last - first + 1;
    unsigned threads = in.threads;
    if (!threads)
        threads = (unsigned)std::clamp<uint64_t>(hosts / hostsPerThread, 1, UsableCores());
    Walk walk;
    PrepareWalk(walk, prepared, b, first, last, threads);

    KeyBitmap seen, shared;
    const NameCounts counts = CountNames(walk, seen, shared);
    plan.hosts = hosts;
    plan.distinctNames = counts.distinct;
    plan.sharedNames = counts.shared;
    // Every host of a name given only once is alone; all others share.
    plan.hostsSharing = plan.hosts - (plan.distinctNames - plan.sharedNames);

    unsigned char name[17];
    if (each)
        for (uint64_t a = first; a <= last; a++) {
            FillName(prepared, WildcardValue(prepared, (uint32_t)a), name);
            each((uint32_t)a, std::string((const char *)name, length));
        }

    const std::vector<uint32_t> keys =
        FirstSharedKeys(walk, shared, seen, std::min<uint64_t>(in.maxExamples, plan.sharedNames));
    const std::vector<KeyHosts> hostsOf = HostsOfKeys(walk, keys, in.hostsPerExample, seen);
    for (size_t i = 0; i < keys.size(); i++) {
        SharedName s;
        FillName(prepared, fixedValue | keys[i], name);
        s.name.assign((const char *)name, length);
        while (!s.name.empty() && s.name.back() == ' ')
            s.name.pop_back();
        s.hosts = hostsOf[i].hosts;
        s.examples = hostsOf[i].examples;
        plan.shared.push_back(std::move(s));
    }
    return PlanResult::Ok;
}

} // namespace zephctl
