// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The sleep lasts its whole time although signals interrupt it.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "base/monotonic_ms.h"
#include "base/sleep_ms.h"

namespace {

volatile sig_atomic_t alarms = 0;
void CountAlarm(int) {
    alarms = alarms + 1;
}

uint64_t NowMs() {
    return MonotonicMs();
}

// The two units read the one clock: microseconds fall between the
// milliseconds read before and after.
TEST(Monotonic, MicrosecondsAgreeWithMilliseconds) {
    for (int i = 0; i < 1000; ++i) {
        uint64_t before = MonotonicMs();
        uint64_t us = MonotonicUs();
        uint64_t after = MonotonicMs();
        ASSERT_LE(before, us / 1000);
        ASSERT_LE(us / 1000, after);
    }
}

TEST(SleepMs, SignalsDoNotCutItShort) {
    // No SA_RESTART: every alarm interrupts nanosleep with EINTR.
    struct sigaction sa, old;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = CountAlarm;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
    struct itimerval every10ms = {{0, 10000}, {0, 10000}}, off = {};
    alarms = 0;
    ASSERT_EQ(setitimer(ITIMER_REAL, &every10ms, nullptr), 0);
    uint64_t start = NowMs();
    SleepMs(200);
    uint64_t slept = NowMs() - start;
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_GE(alarms, 2);
    EXPECT_GE(slept, 200u);
}

} // namespace
