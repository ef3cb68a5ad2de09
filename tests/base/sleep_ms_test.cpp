// The sleep lasts its whole time although signals interrupt it.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "base/sleep_ms.h"

namespace {

volatile sig_atomic_t alarms = 0;
void CountAlarm(int) {
    alarms = alarms + 1;
}

uint64_t NowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000u + (uint64_t)t.tv_nsec / 1000000u;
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
