// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: whole verb blocks through ZEPHAPI (the two LU verbs, the
// stop verb and opcodes the entry does not know), with a fake node and a
// fake resolver installed in the services record. Each block is allocated
// at its exact size, so a read past its end is caught. After every call:
// - an unknown opcode changes nothing but the two return codes;
// - STOP_ZEPH runs "QVSTOP ABNORMAL" and changes nothing but the codes;
// - an LU verb either fails on its own (name check, no address), leaving
//   the block as the caller wrote it and the node uncalled, or reaches the
//   node once, under the node's opcode, with a valid name free of
//   wildcards, and comes back with the ZEPH opcode, the node's codes, and
//   no byte changed but the name, the alias and the routing preference.
#include <arpa/inet.h>

#include <vector>

#include "api/ZEPHAPI.h"
#include "fuzz/fuzz_support.h"
#include "names/names.h"
#include "services/services.h"

namespace {

// What the fakes are told to do, and what they saw. The fakes reach it
// only through the services record's context.
struct FakeNode {
    // resolver
    bool hostNameFails = false;
    char hostName[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    uint8_t resolveFailMask = 0; // bit i: the i-th lookup of the call fails
    uint32_t addrSeed = 0;
    int lookups = 0;
    // node
    uint16_t nodePrimary = 0;
    uint32_t nodeSecondary = 0;
    int appcCalls = 0;
    size_t blockSize = 0;
    std::vector<unsigned char> seen;
    // command
    int programs = 0;
    int programRc = 0;
};
FakeNode fake;

int FakeGetHostName(void *context, char *name, size_t size) {
    FakeNode &state = *static_cast<FakeNode *>(context);
    FUZZ_CHECK(size >= ZEPH_LOCAL_HOSTNAME_MAX);
    if (state.hostNameFails) return 1;
    snprintf(name, size, "%s", state.hostName);
    return 0;
}

int FakeResolve(void *context, const char *name, uint32_t *addrs, size_t max, size_t *count) {
    FakeNode &state = *static_cast<FakeNode *>(context);
    FUZZ_CHECK(strlen(name) <= ZEPH_HOSTNAME_LEN && max > 0);
    int i = state.lookups++;
    if (i < 8 && (state.resolveFailMask >> i) & 1) return 1;
    uint32_t h = state.addrSeed;
    for (const char *p = name; *p; ++p)
        h = h * 31 + (unsigned char)*p;
    addrs[0] = h;
    *count = 1;
    return 0;
}

void FakeAppc(void *context, void *vcb) {
    FakeNode &state = *static_cast<FakeNode *>(context);
    state.appcCalls++;
    const unsigned char *b = (const unsigned char *)vcb;
    state.seen.assign(b, b + state.blockSize);
    memcpy((char *)vcb + offsetof(ZEPH_HDR, primary_rc), &state.nodePrimary, 2);
    memcpy((char *)vcb + offsetof(ZEPH_HDR, secondary_rc), &state.nodeSecondary, 4);
}

int FakeRunProgram(void *context, const char *program, char *const argv[], uint32_t,
                   SVC_PROGRAM_END *) {
    FakeNode &state = *static_cast<FakeNode *>(context);
    state.programs++;
    FUZZ_CHECK(strcmp(program, "QVSTOP") == 0);
    FUZZ_CHECK(argv && argv[0] && strcmp(argv[0], "QVSTOP") == 0);
    FUZZ_CHECK(argv[1] && strcmp(argv[1], "ABNORMAL") == 0 && argv[2] == nullptr);
    return state.programRc;
}

ZEPH_SERVICES fakeServices;

void InstallFakes() {
    fakeServices = *GetDefaultServices();
    fakeServices.context = &fake;
    fakeServices.appc = FakeAppc;
    fakeServices.get_host_name = FakeGetHostName;
    fakeServices.resolve_ipv4 = FakeResolve;
    fakeServices.run_program = FakeRunProgram;
    SetServices(&fakeServices);
}

uint16_t Get16(const std::vector<unsigned char> &b, size_t off) {
    uint16_t v;
    memcpy(&v, b.data() + off, 2);
    return v;
}
uint32_t Get32(const std::vector<unsigned char> &b, size_t off) {
    uint32_t v;
    memcpy(&v, b.data() + off, 4);
    return v;
}

// True when every byte outside the listed ranges is the same in a and b.
struct Range {
    size_t off, len;
};
bool SameOutside(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                 std::initializer_list<Range> skip) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        bool skipped = false;
        for (const Range &r : skip)
            if (i >= r.off && i < r.off + r.len) skipped = true;
        if (!skipped && a[i] != b[i]) return false;
    }
    return true;
}

const Range codes[] = {{offsetof(ZEPH_HDR, primary_rc), 2}, {offsetof(ZEPH_HDR, secondary_rc), 4}};

bool IsBlank(const unsigned char *f, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (f[i] != ' ' && f[i] != 0) return false;
    return true;
}

// Calls ZEPHAPI on an exact-size heap copy of block and returns the result.
std::vector<unsigned char> Call(const std::vector<unsigned char> &block) {
    fake.blockSize = block.size();
    unsigned char *heap = new unsigned char[block.size()];
    memcpy(heap, block.data(), block.size());
    ZEPHAPI(heap);
    std::vector<unsigned char> out(heap, heap + block.size());
    delete[] heap;
    return out;
}

void CheckUnknown(std::vector<unsigned char> block) {
    uint16_t op = Get16(block, 0);
    if (op == OP_START_ZEPH || op == OP_STOP_ZEPH || op == OP_DEFINE_LOCAL_LU_ZEPH ||
        op == OP_DEFINE_PARTNER_LU)
        return;
    std::vector<unsigned char> out = Call(block);
    FUZZ_CHECK(Get16(out, 8) == PRC_INVALID_VERB && Get32(out, 12) == 0);
    FUZZ_CHECK(SameOutside(block, out, {codes[0], codes[1]}));
    FUZZ_CHECK(fake.appcCalls == 0 && fake.programs == 0 && fake.lookups == 0);
}

void CheckStop(std::vector<unsigned char> block) {
    uint16_t op = OP_STOP_ZEPH;
    memcpy(block.data(), &op, 2);
    std::vector<unsigned char> out = Call(block);
    FUZZ_CHECK(Get16(out, 8) == 0 && Get32(out, 12) == 0);
    FUZZ_CHECK(SameOutside(block, out, {codes[0], codes[1]}));
    FUZZ_CHECK(fake.programs == 1 && fake.appcCalls == 0);
}

// The library's own failures: the block as written, only the codes set.
bool CheckOwnFailure(const std::vector<unsigned char> &in, const std::vector<unsigned char> &out,
                     uint32_t badName) {
    uint16_t prc = Get16(out, 8);
    uint32_t src = Get32(out, 12);
    if (fake.appcCalls != 0) return false;
    FUZZ_CHECK((prc == PRC_PARAMETER_CHECK && src == badName) ||
               (prc == PRC_ZEPH_FAILURE && src == SRC_NO_IP_ADDRESS));
    FUZZ_CHECK(SameOutside(in, out, {codes[0], codes[1]}));
    return true;
}

void CheckLocalLu(std::vector<unsigned char> block) {
    uint16_t op = OP_DEFINE_LOCAL_LU_ZEPH;
    memcpy(block.data(), &op, 2);
    std::vector<unsigned char> out = Call(block);
    FUZZ_CHECK(fake.appcCalls <= 1);
    if (CheckOwnFailure(block, out, SRC_BAD_LU_NAME)) return;

    const size_t nameOff = offsetof(DEFINE_LOCAL_LU_ZEPH, lu_name);
    const size_t aliasOff = offsetof(DEFINE_LOCAL_LU_ZEPH, lu_alias);
    std::vector<unsigned char> &seen = fake.seen;
    FUZZ_CHECK(Get16(seen, 0) == OP_NODE_DEFINE_LOCAL_LU);
    FUZZ_CHECK(Get16(seen, 8) == 0 && Get32(seen, 12) == 0);
    unsigned char name[8];
    Bcd2Asc(name, seen.data() + nameOff, 8);
    FUZZ_CHECK(ValidateLuName(name) == 0);
    FUZZ_CHECK(memchr(name, '*', 8) == nullptr);
    bool hadWildcard = false;
    {
        unsigned char orig[8];
        Bcd2Asc(orig, block.data() + nameOff, 8);
        hadWildcard = memchr(orig, '*', 8) != nullptr;
    }
    if (!hadWildcard) {
        FUZZ_CHECK(memcmp(seen.data() + nameOff, block.data() + nameOff, 8) == 0);
        FUZZ_CHECK(fake.lookups == 0);
    }
    if (IsBlank(block.data() + aliasOff, 8))
        FUZZ_CHECK(memcmp(seen.data() + aliasOff, name, 8) == 0);
    else
        FUZZ_CHECK(memcmp(seen.data() + aliasOff, block.data() + aliasOff, 8) == 0);
    FUZZ_CHECK(SameOutside(block, seen, {{0, 2}, codes[0], codes[1], {nameOff, 8}, {aliasOff, 8}}));

    FUZZ_CHECK(Get16(out, 0) == OP_DEFINE_LOCAL_LU_ZEPH);
    FUZZ_CHECK(Get16(out, 8) == fake.nodePrimary && Get32(out, 12) == fake.nodeSecondary);
    FUZZ_CHECK(SameOutside(seen, out, {{0, 2}, codes[0], codes[1]}));
}

void CheckPartnerLu(std::vector<unsigned char> block) {
    uint16_t op = OP_DEFINE_PARTNER_LU;
    memcpy(block.data(), &op, 2);
    std::vector<unsigned char> out = Call(block);
    FUZZ_CHECK(fake.appcCalls <= 1);
    if (CheckOwnFailure(block, out, SRC_BAD_FQPLU_NAME)) return;

    const size_t nameOff = offsetof(DEFINE_PARTNER_LU, fqplu_name);
    const size_t aliasOff = offsetof(DEFINE_PARTNER_LU, plu_alias);
    const size_t prefOff = offsetof(DEFINE_PARTNER_LU, default_routing_preference);
    std::vector<unsigned char> &seen = fake.seen;
    FUZZ_CHECK(Get16(seen, 0) == OP_NODE_DEFINE_PARTNER_LU);
    FUZZ_CHECK(Get16(seen, 8) == 0 && Get32(seen, 12) == 0);
    FUZZ_CHECK(seen[prefOff] == 1);
    unsigned char fq[17], netId[8], name[8];
    Bcd2Asc(fq, seen.data() + nameOff, 17);
    FUZZ_CHECK(ParseFqName(fq, netId, name) == 0);
    FUZZ_CHECK(memchr(fq, '*', 17) == nullptr);
    unsigned char orig[17];
    Bcd2Asc(orig, block.data() + nameOff, 17);
    if (memchr(orig, '*', 17) == nullptr) {
        FUZZ_CHECK(memcmp(seen.data() + nameOff, block.data() + nameOff, 17) == 0);
        FUZZ_CHECK(fake.lookups == 0);
    }
    if (IsBlank(block.data() + aliasOff, 8))
        FUZZ_CHECK(memcmp(seen.data() + aliasOff, name, 8) == 0);
    else
        FUZZ_CHECK(memcmp(seen.data() + aliasOff, block.data() + aliasOff, 8) == 0);
    // Alternate aliases and the overlay are never written.
    FUZZ_CHECK(SameOutside(
        block, seen, {{0, 2}, codes[0], codes[1], {nameOff, 17}, {aliasOff, 8}, {prefOff, 1}}));

    FUZZ_CHECK(Get16(out, 0) == OP_DEFINE_PARTNER_LU);
    FUZZ_CHECK(Get16(out, 8) == fake.nodePrimary && Get32(out, 12) == fake.nodeSecondary);
    FUZZ_CHECK(SameOutside(seen, out, {{0, 2}, codes[0], codes[1]}));
}

// A name field filled from the input; mapped through the name characters
// when asked, so that valid names are common, and converted to EBCDIC.
void TakeEbcdicName(FuzzReader &in, unsigned char *field, size_t width, bool mapped) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$@#**.  ";
    unsigned char ascii[17];
    for (size_t i = 0; i < width; ++i) {
        unsigned char b = in.Byte();
        ascii[i] = mapped ? (unsigned char)alphabet[b % (sizeof alphabet - 1)] : b;
    }
    if (mapped)
        Asc2Bcd(field, ascii, (uint32_t)width);
    else
        memcpy(field, ascii, width);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    InstallFakes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzReader in(data, size);
    uint8_t kind = in.Byte();
    uint8_t flags = in.Byte();
    bool mapped = flags & 1;

    fake = FakeNode{};
    fake.hostNameFails = (flags & 0x06) == 0x06;
    fake.resolveFailMask = (flags & 0x08) ? in.Byte() : 0;
    fake.addrSeed = in.U32();
    size_t hostLen = in.Byte() % 40;
    for (size_t i = 0; i < hostLen; ++i)
        fake.hostName[i] = (char)(in.Byte() | 1); // never NUL
    fake.nodePrimary = in.U16();
    fake.nodeSecondary = in.U32();
    fake.programRc = (int)(int8_t)in.Byte();

    switch (kind % 4) {
    case 0: {
        std::vector<unsigned char> b(sizeof(ZEPH_HDR));
        in.Bytes(b.data(), b.size());
        CheckUnknown(b);
        break;
    }
    case 1: {
        std::vector<unsigned char> b(sizeof(STOP_ZEPH));
        in.Bytes(b.data(), b.size());
        CheckStop(b);
        break;
    }
    case 2: {
        std::vector<unsigned char> b(sizeof(DEFINE_LOCAL_LU_ZEPH));
        TakeEbcdicName(in, b.data() + offsetof(DEFINE_LOCAL_LU_ZEPH, lu_name), 8, mapped);
        in.Bytes(b.data() + 2, offsetof(DEFINE_LOCAL_LU_ZEPH, lu_name) - 2);
        in.Bytes(b.data() + offsetof(DEFINE_LOCAL_LU_ZEPH, lu_alias),
                 b.size() - offsetof(DEFINE_LOCAL_LU_ZEPH, lu_alias));
        CheckLocalLu(b);
        break;
    }
    default: {
        uint8_t aliases = in.Byte();
        std::vector<unsigned char> b(DEFINE_PARTNER_LU_SIZE(aliases));
        TakeEbcdicName(in, b.data() + offsetof(DEFINE_PARTNER_LU, fqplu_name), 17, mapped);
        in.Bytes(b.data() + 2, offsetof(DEFINE_PARTNER_LU, fqplu_name) - 2);
        in.Bytes(b.data() + offsetof(DEFINE_PARTNER_LU, reserv4),
                 sizeof(DEFINE_PARTNER_LU) - offsetof(DEFINE_PARTNER_LU, reserv4));
        b[offsetof(DEFINE_PARTNER_LU, num_of_alt_aliases)] = aliases;
        // The overlay: mask, address, host name (often short or empty).
        unsigned char *ov = b.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(aliases);
        in.Bytes(ov, 8);
        uint8_t nameMode = in.Byte();
        if (nameMode & 1)
            in.Bytes(ov + 8, ZEPH_HOSTNAME_LEN);
        else
            memset(ov + 8, (nameMode & 2) ? 0 : ' ', ZEPH_HOSTNAME_LEN);
        // Alternate aliases from what is left.
        in.Bytes(b.data() + sizeof(DEFINE_PARTNER_LU), 8u * aliases);
        CheckPartnerLu(b);
        break;
    }
    }
    return 0;
}
