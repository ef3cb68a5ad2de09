// The name planner. Every host's name comes from the library's SxMap; the
// wildcard characters of each name are decoded back into the host bits
// they carry, and those bits index a bitmap of the names seen so far.
#include "planner.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "names.h"

namespace zephctl {

namespace {

struct Bitmap {
    std::vector<uint64_t> words;
    explicit Bitmap(uint64_t bits) : words((bits + 63) / 64) {}
    // Sets the bit; true when it was set already.
    bool TestAndSet(uint64_t i) {
        uint64_t &w = words[i >> 6];
        uint64_t m = uint64_t(1) << (i & 63);
        bool was = (w & m) != 0;
        w |= m;
        return was;
    }
};

// The character SxMap writes for each 5-bit value, learned from SxMap itself
// (a single wildcard under the mask 0 takes the address's low 5 bits), and
// its inverse.
struct Alphabet {
    unsigned char valueOf[256];
    Alphabet() {
        memset(valueOf, 0xFF, sizeof valueOf);
        for (uint32_t v = 0; v < 32; v++) {
            const unsigned char star = '*';
            unsigned char c;
            SxMap(&c, &star, 1, htonl(v), 0);
            valueOf[c] = (unsigned char)v;
        }
    }
};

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

    // Wildcard positions, rightmost first: it takes the lowest host bits.
    std::vector<uint32_t> wild;
    for (uint32_t i = length; i-- > 0;)
        if (tmpl[i] == '*') wild.push_back(i);
    plan.wildcards = (unsigned)wild.size();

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

    static const Alphabet alphabet;
    // The consumed host bits a name carries, decoded from its wildcards. The
    // covering bits are its lowest b bits (they are the lowest consumed
    // positions); the bits above them come from the fixed part of the
    // subnet and must be the same for every host.
    const uint64_t lowMask = (uint64_t(1) << b) - 1;
    auto decode = [&](const unsigned char *name) -> uint64_t {
        uint64_t v = 0;
        for (size_t i = 0; i < wild.size(); i++) {
            unsigned char d = alphabet.valueOf[name[wild[i]]];
            if (d == 0xFF)
                throw std::logic_error("derived name holds a character outside the alphabet");
            v |= uint64_t(d) << (5 * i);
        }
        return v;
    };

    const uint32_t maskN = in.mask;
    unsigned char name[17];
    Bitmap seen(uint64_t(1) << b), shared(uint64_t(1) << b);
    std::vector<uint64_t> exampleKeys;
    bool haveHigh = false;
    uint64_t high = 0;
    for (uint64_t a = first; a <= last; a++) {
        SxMap(name, tmpl, length, htonl((uint32_t)a), maskN);
        uint64_t v = decode(name);
        if (!haveHigh) {
            high = v >> b;
            haveHigh = true;
        } else if ((v >> b) != high) {
            throw std::logic_error("derived names differ outside the subnet's host bits");
        }
        uint64_t key = v & lowMask;
        plan.hosts++;
        if (!seen.TestAndSet(key)) {
            plan.distinctNames++;
        } else if (!shared.TestAndSet(key)) {
            plan.sharedNames++;
            if (exampleKeys.size() < in.maxExamples) exampleKeys.push_back(key);
        }
        if (each) each((uint32_t)a, std::string((const char *)name, length));
    }
    // Every host of a name given only once is alone; all others share.
    plan.hostsSharing = plan.hosts - (plan.distinctNames - plan.sharedNames);

    if (exampleKeys.empty()) return PlanResult::Ok;
    // A second walk collects the hosts of the shared names that are shown.
    std::unordered_map<uint64_t, size_t> index;
    plan.shared.resize(exampleKeys.size());
    for (size_t i = 0; i < exampleKeys.size(); i++)
        index[exampleKeys[i]] = i;
    for (uint64_t a = first; a <= last; a++) {
        SxMap(name, tmpl, length, htonl((uint32_t)a), maskN);
        auto it = index.find(decode(name) & lowMask);
        if (it == index.end()) continue;
        SharedName &s = plan.shared[it->second];
        if (s.hosts++ == 0) s.name = std::string((const char *)name, length);
        if (s.examples.size() < in.hostsPerExample) s.examples.push_back((uint32_t)a);
    }
    for (SharedName &s : plan.shared)
        while (!s.name.empty() && s.name.back() == ' ')
            s.name.pop_back();
    return PlanResult::Ok;
}

} // namespace zephctl
