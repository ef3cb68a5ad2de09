// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the name routines. Conversion round trips, the two name
// checks, the host-bit extraction and the wildcard filling, each checked
// against a property it must keep whatever the input:
// - Asc2Bcd and Bcd2Asc undo each other, in place or not;
// - a valid fully qualified name is exactly its two parts joined by a dot,
//   and its name part is a valid LU name;
// - the host bits put back under the inverted mask give the address's host
//   part again;
// - a filled name holds no wildcard, keeps its other characters, and passes
//   its check again; filling a fully qualified name fills its name part as
//   the same name filled on its own (what makes a partner's derived name
//   equal the partner's own local name).
// Every buffer is heap-allocated at its exact size, so a read or write past
// it is caught.
#include <arpa/inet.h>

#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "names/names.h"

namespace {

// Bytes the fuzzer may map the input through, so that valid names are
// common: the name characters, the wildcard, the dot, blank and NUL.
const char nameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$@#*. ";

// The 32 characters that a wildcard can become.
const char fillChars[] = "0123456789ABCDFGHJKLMNPQRSTVWXYZ";

std::vector<unsigned char> TakeName(FuzzReader &in, size_t width, bool mapped) {
    std::vector<unsigned char> name(width);
    for (size_t i = 0; i < width; ++i) {
        unsigned char b = in.Byte();
        if (mapped)
            b = (b == 0xFF) ? 0 : (unsigned char)nameAlphabet[b % (sizeof nameAlphabet - 1)];
        name[i] = b;
    }
    return name;
}

// A heap copy of exactly n bytes.
std::unique_ptr<unsigned char[]> Exact(const unsigned char *src, size_t n) {
    std::unique_ptr<unsigned char[]> p(new unsigned char[n]);
    memcpy(p.get(), src, n);
    return p;
}

size_t CountBlankTrimmed(const unsigned char *s, size_t n) {
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

void CheckConversion(const unsigned char *bytes, size_t n) {
    if (n == 0) return;
    std::vector<unsigned char> a(n), b(n);
    FUZZ_CHECK(Asc2Bcd(a.data(), bytes, (uint32_t)n) == n);
    FUZZ_CHECK(Bcd2Asc(b.data(), a.data(), (uint32_t)n) == n);
    FUZZ_CHECK(memcmp(b.data(), bytes, n) == 0);
    FUZZ_CHECK(Bcd2Asc(a.data(), bytes, (uint32_t)n) == n);
    FUZZ_CHECK(Asc2Bcd(b.data(), a.data(), (uint32_t)n) == n);
    FUZZ_CHECK(memcmp(b.data(), bytes, n) == 0);
    // In place gives what two buffers give.
    std::vector<unsigned char> c(bytes, bytes + n);
    Asc2Bcd(c.data(), c.data(), (uint32_t)n);
    Asc2Bcd(a.data(), bytes, (uint32_t)n);
    FUZZ_CHECK(memcmp(c.data(), a.data(), n) == 0);
    // The ASCII blank is the EBCDIC blank 0x40.
    unsigned char blank = ' ', e = 0;
    Asc2Bcd(&e, &blank, 1);
    FUZZ_CHECK(e == 0x40);
}

// Puts hostBits back at the 0 bits of mask, from the lowest upward.
uint32_t DepositHostBits(uint32_t hostBits, uint32_t hostOrderMask) {
    uint32_t out = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (hostOrderMask & (1u << bit)) continue;
        if (hostBits & 1u) out |= 1u << bit;
        hostBits >>= 1;
    }
    return out;
}

void CheckHostBits(uint32_t addr, uint32_t mask) {
    uint32_t bits = ExtractHostBits(addr, mask);
    uint32_t hAddr = ntohl(addr), hMask = ntohl(mask);
    unsigned hostCount = (unsigned)__builtin_popcount(~hMask);
    if (hostCount < 32) FUZZ_CHECK((bits >> hostCount) == 0);
    FUZZ_CHECK(DepositHostBits(bits, hMask) == (hAddr & ~hMask));
    FUZZ_CHECK(ExtractHostBits(addr, 0) == hAddr);
    FUZZ_CHECK(ExtractHostBits(addr, 0xFFFFFFFFu) == 0);
}

// Fills template under addr/mask in place and into a second buffer, checks
// that both agree, and returns the filled name.
std::vector<unsigned char> Fill(const std::vector<unsigned char> &tmpl, uint32_t addr,
                                uint32_t mask) {
    size_t n = tmpl.size();
    auto inPlace = Exact(tmpl.data(), n);
    SxMap(inPlace.get(), inPlace.get(), (uint32_t)n, addr, mask);
    auto src = Exact(tmpl.data(), n);
    std::unique_ptr<unsigned char[]> dst(new unsigned char[n]);
    SxMap(dst.get(), src.get(), (uint32_t)n, addr, mask);
    FUZZ_CHECK(memcmp(inPlace.get(), dst.get(), n) == 0);
    FUZZ_CHECK(memcmp(src.get(), tmpl.data(), n) == 0); // the template is only read
    std::vector<unsigned char> out(inPlace.get(), inPlace.get() + n);
    for (size_t i = 0; i < n; ++i) {
        if (tmpl[i] == '*')
            FUZZ_CHECK(memchr(fillChars, out[i], 32) != nullptr);
        else
            FUZZ_CHECK(out[i] == tmpl[i]);
    }
    return out;
}

void CheckLuName(const std::vector<unsigned char> &lu, uint32_t addr, uint32_t mask) {
    auto exact = Exact(lu.data(), 8);
    uint16_t rc = ValidateLuName(exact.get());
    FUZZ_CHECK(rc == 0 || rc == 1);
    FUZZ_CHECK(memcmp(exact.get(), lu.data(), 8) == 0);
    if (rc != 0) return;
    // A valid name never starts with a wildcard or a digit.
    FUZZ_CHECK(lu[0] != '*' && !(lu[0] >= '0' && lu[0] <= '9'));
    std::vector<unsigned char> filled = Fill(lu, addr, mask);
    FUZZ_CHECK(ValidateLuName(filled.data()) == 0);
    FUZZ_CHECK(memchr(filled.data(), '*', 8) == nullptr);
}

void CheckFqName(const std::vector<unsigned char> &fq, uint32_t addr, uint32_t mask) {
    auto exact = Exact(fq.data(), 17);
    std::unique_ptr<unsigned char[]> netId(new unsigned char[8]), name(new unsigned char[8]);
    uint16_t rc = ParseFqName(exact.get(), netId.get(), name.get());
    FUZZ_CHECK(rc == 0 || rc == 1);
    FUZZ_CHECK(memcmp(exact.get(), fq.data(), 17) == 0);
    if (rc != 0) return;

    // The name is exactly its parts joined by a dot, blank-padded.
    size_t netLen = CountBlankTrimmed(netId.get(), 8), nameLen = CountBlankTrimmed(name.get(), 8);
    FUZZ_CHECK(netLen >= 1 && nameLen >= 1);
    std::vector<unsigned char> joined(17, ' ');
    memcpy(joined.data(), netId.get(), netLen);
    joined[netLen] = '.';
    memcpy(joined.data() + netLen + 1, name.get(), nameLen);
    FUZZ_CHECK(joined == fq);
    FUZZ_CHECK(memchr(netId.get(), '*', 8) == nullptr);

    // Its name part is a valid LU name.
    std::vector<unsigned char> part(name.get(), name.get() + 8);
    FUZZ_CHECK(ValidateLuName(part.data()) == 0);

    // Filled, it passes again, and its name part is filled as the LU name.
    std::vector<unsigned char> filled = Fill(fq, addr, mask);
    unsigned char net2[8], name2[8];
    FUZZ_CHECK(ParseFqName(filled.data(), net2, name2) == 0);
    FUZZ_CHECK(memcmp(net2, netId.get(), 8) == 0);
    std::vector<unsigned char> partFilled = Fill(part, addr, mask);
    FUZZ_CHECK(memcmp(name2, partFilled.data(), 8) == 0);
}

// Two valid LU names that are not empty, the first without a wildcard,
// joined by a dot make a valid fully qualified name.
void CheckJoin(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    if (ValidateLuName(a.data()) != 0 || ValidateLuName(b.data()) != 0) return;
    size_t aLen = CountBlankTrimmed(a.data(), 8), bLen = CountBlankTrimmed(b.data(), 8);
    if (aLen == 0 || bLen == 0 || memchr(a.data(), '*', 8) != nullptr) return;
    std::vector<unsigned char> fq(17, ' ');
    memcpy(fq.data(), a.data(), aLen);
    fq[aLen] = '.';
    memcpy(fq.data() + aLen + 1, b.data(), bLen);
    unsigned char netId[8], name[8];
    FUZZ_CHECK(ParseFqName(fq.data(), netId, name) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzReader in(data, size);
    uint8_t flags = in.Byte();
    bool mapped = flags & 1;
    uint32_t addr = in.U32();
    uint32_t mask = in.U32();
    // A contiguous mask most of the time, as a network has it.
    if (flags & 2) {
        unsigned prefix = (unsigned)(mask % 33);
        mask = htonl(prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix));
    }
    std::vector<unsigned char> lu = TakeName(in, 8, mapped);
    std::vector<unsigned char> fq = TakeName(in, 17, mapped);
    std::vector<unsigned char> lu2 = TakeName(in, 8, mapped);

    CheckHostBits(addr, mask);
    CheckLuName(lu, addr, mask);
    CheckFqName(fq, addr, mask);
    CheckJoin(lu, lu2);
    CheckConversion(data, size);
    return 0;
}
