// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// STOP_ZEPH runs "QVSTOP ABNORMAL" directly, waits for it, and always
// reports 0 and 0 with the rest of its 28 bytes unchanged.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tests/support/launch_support.h"
#include "tests/support/services_fixture.h"

namespace {

// Checks the program call STOP_ZEPH makes and the block it gives back. FakeRun keeps the call in
// these variables and answers stopResult; PatternStop fills a block whose bytes are then compared
// before and after. The second test puts in no fake and has QVSTOP looked for along a changed PATH
// instead.
std::vector<std::string> lastArgs;
int stopResult = 0;
uint32_t lastTimeoutMs = 0;

int FakeRun(void *, const char *program, char *const argv[], uint32_t timeoutMs,
            SVC_PROGRAM_END *) {
    lastTimeoutMs = timeoutMs;
    lastArgs.clear();
    // The program goes in ahead of argv, whose first element is again its name, so the expected
    // list holds QVSTOP twice.
    lastArgs.push_back(program);
    for (int i = 0; argv[i]; ++i)
        lastArgs.push_back(argv[i]);
    return stopResult;
}

STOP_ZEPH PatternStop() {
    STOP_ZEPH b;
    unsigned char *p = (unsigned char *)&b;
    // No two bytes are alike in a 28-byte block: they run from 0x3C to 0x57.
    for (size_t i = 0; i < sizeof b; ++i)
        p[i] = (unsigned char)(0x3C + i);
    b.opcode = OP_STOP_ZEPH;
    return b;
}

void ExpectOnlyCodesCleared(const STOP_ZEPH &after, const STOP_ZEPH &before) {
    EXPECT_EQ(after.primary_rc, PRC_OK);
    EXPECT_EQ(after.secondary_rc, 0u);
    // The expected block is the earlier one with both codes cleared, so memcmp finds a change in
    // any other byte.
    STOP_ZEPH expect = before;
    expect.primary_rc = 0;
    expect.secondary_rc = 0;
    EXPECT_EQ(memcmp(&after, &expect, sizeof after), 0);
}

TEST(Stop, RunsQvstopAbnormalAndIgnoresItsResult) {
    ScopedServices svc;
    svc.record.run_program = FakeRun;
    svc.Install();
    for (int result : {0, 1, 255, -1}) {
        stopResult = result;
        STOP_ZEPH before = PatternStop();
        STOP_ZEPH b = before;
        ZEPHAPI(&b);
        EXPECT_EQ(lastArgs, (std::vector<std::string>{"QVSTOP", "QVSTOP", "ABNORMAL"}));
        // The wait for the stop command is bounded, at a minute.
        EXPECT_EQ(lastTimeoutMs, 60000u);
        ExpectOnlyCodesCleared(b, before);
    }
}

TEST(Stop, MissingQvstopStillGivesZeroAndZero) {
    launchtest::PathFirst path("/nonexistent-zeph-dir", true);
    STOP_ZEPH before = PatternStop();
    STOP_ZEPH b = before;
    ZEPHAPI(&b);
    ExpectOnlyCodesCleared(b, before);
}

} // namespace
