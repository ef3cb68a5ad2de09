// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ZEPHAPI: return codes cleared before dispatch, unknown opcodes refused
// with every other byte unchanged, and the four verbs dispatched.
#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tests/support/services_fixture.h"

namespace {

std::vector<unsigned char> PatternBlock(size_t size, uint16_t opcode) {
    std::vector<unsigned char> b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = (unsigned char)(0xA5 ^ (i * 7));
    memcpy(b.data(), &opcode, 2);
    return b;
}

uint16_t Primary(const std::vector<unsigned char> &b) {
    uint16_t v;
    memcpy(&v, b.data() + 8, 2);
    return v;
}

uint32_t Secondary(const std::vector<unsigned char> &b) {
    uint32_t v;
    memcpy(&v, b.data() + 12, 4);
    return v;
}

class InvalidOpcode : public ::testing::TestWithParam<uint16_t> {};

TEST_P(InvalidOpcode, ComesBackWithInvalidVerbAndNothingElseChanged) {
    std::vector<unsigned char> block = PatternBlock(400, GetParam());
    std::vector<unsigned char> before = block;
    ZEPHAPI(block.data());
    EXPECT_EQ(Primary(block), PRC_INVALID_VERB);
    EXPECT_EQ(Secondary(block), 0u);
    for (size_t i = 0; i < block.size(); ++i) {
        if (i >= 8 && i < 10) continue;
        if (i >= 12 && i < 16) continue;
        ASSERT_EQ(block[i], before[i]) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Opcodes, InvalidOpcode,
                         ::testing::Values(0x0000, 0x2200, 0x0021, 0x0037, 0x2203, 0x2220, 0x2238,
                                           0x0122, 0x1222, 0x2122, 0x2201 ^ 0x8000, 0xFFFF));

// The verbs see their block with 0 and 0, whatever an earlier call left.
struct SeenCodes {
    uint16_t primary = 0xEEEE;
    uint32_t secondary = 0xEEEEEEEE;
    int calls = 0;
};
SeenCodes seen;

void RecordAppc(void *, void *vcb) {
    seen.calls++;
    memcpy(&seen.primary, (char *)vcb + 8, 2);
    memcpy(&seen.secondary, (char *)vcb + 12, 4);
}

int RecordRun(void *, const char *, char *const[], uint32_t, SVC_PROGRAM_END *) {
    seen.calls++;
    return 0;
}

TEST(Entry, StaleReturnCodesAreClearedBeforeDispatch) {
    ScopedServices svc;
    svc.record.appc = RecordAppc;
    svc.record.run_program = RecordRun;
    svc.Install();

    // A local LU of 8 blanks needs no address and goes straight to the node.
    DEFINE_LOCAL_LU_ZEPH lu;
    memset(&lu, 0, sizeof lu);
    lu.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    memset(lu.lu_name, 0x40, sizeof lu.lu_name);
    lu.primary_rc = PRC_ZEPH_FAILURE;
    lu.secondary_rc = SRC_CONFIG_FAILED;
    seen = SeenCodes{};
    ZEPHAPI(&lu);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.primary, 0);
    EXPECT_EQ(seen.secondary, 0u);

    STOP_ZEPH stop;
    memset(&stop, 0, sizeof stop);
    stop.opcode = OP_STOP_ZEPH;
    stop.primary_rc = PRC_ZEPH_FAILURE;
    stop.secondary_rc = SRC_CONFIG_FAILED;
    ZEPHAPI(&stop);
    EXPECT_EQ(stop.primary_rc, PRC_OK);
    EXPECT_EQ(stop.secondary_rc, 0u);
}

// No block: back at once, nothing touched (a crash before).
TEST(Entry, NullBlockReturnsAtOnce) {
    ZEPHAPI(nullptr);
    SUCCEED();
}

} // namespace
