// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// GetIpAddr through a fake resolver, and once for real on this host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "names/names.h"
#include "tests/support/services_fixture.h"

namespace {

// The fake resolver's state: each test's own, reached through the
// services record's context.
struct FakeResolver {
    std::string askedFor;
    int hostNameFails = 0;
    // What it answers for "ws-fixed", in its order.
    std::vector<const char *> answers;
};

int FakeHostName(void *context, char *name, size_t size) {
    const FakeResolver *fake = static_cast<const FakeResolver *>(context);
    if (fake->hostNameFails) return 1;
    snprintf(name, size, "%s", "ws-fixed");
    return 0;
}

int FakeResolve(void *context, const char *name, uint32_t *addrs, size_t max, size_t *count) {
    FakeResolver *fake = static_cast<FakeResolver *>(context);
    fake->askedFor = name;
    *count = 0;
    if (strcmp(name, "ws-fixed") == 0 || strcmp(name, " partner") == 0) {
        for (const char *a : fake->answers)
            if (*count < max) inet_pton(AF_INET, a, &addrs[(*count)++]);
    }
    return *count > 0 ? 0 : 1; // unknown, or known without an IPv4 address
}

uint32_t Addr(const char *dotted) {
    uint32_t a = 0;
    inet_pton(AF_INET, dotted, &a);
    return a;
}

class GetIpAddrFake : public ::testing::Test {
  protected:
    ScopedServices svc;
    FakeResolver fake;
    void SetUp() override {
        fake.answers = {"192.168.5.77"};
        svc.record.context = &fake;
        svc.record.get_host_name = FakeHostName;
        svc.record.resolve_ipv4 = FakeResolve;
        svc.Install();
    }
};

TEST_F(GetIpAddrFake, EmptyNameLooksUpTheLocalHostAndWritesItsName) {
    char host[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    uint32_t ip = 0;
    EXPECT_EQ(GetIpAddr(&ip, host), 0);
    EXPECT_STREQ(host, "ws-fixed");
    EXPECT_EQ(ip, htonl(0xC0A8054D));
}

TEST_F(GetIpAddrFake, NamesAreResolvedAsGivenLeadingBlanksIncluded) {
    char host[ZEPH_LOCAL_HOSTNAME_MAX] = " partner";
    uint32_t ip = 0;
    EXPECT_EQ(GetIpAddr(&ip, host), 0);
    EXPECT_EQ(fake.askedFor, " partner");
}

TEST_F(GetIpAddrFake, FailuresLeaveTheAddressUnchanged) {
    uint32_t ip = 0x12345678;
    char unknown[ZEPH_LOCAL_HOSTNAME_MAX] = "no-such-host";
    EXPECT_EQ(GetIpAddr(&ip, unknown), 1);
    EXPECT_EQ(ip, 0x12345678u);
    fake.askedFor.clear();
    fake.hostNameFails = 1;
    char local[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    EXPECT_EQ(GetIpAddr(&ip, local), 1);
    EXPECT_EQ(ip, 0x12345678u);
    EXPECT_TRUE(fake.askedFor.empty());
}

// A stock host maps its own name to 127.0.1.1: a loopback answer is passed
// over for the first other one, and a name with nothing else fails as an
// unknown one does.
TEST_F(GetIpAddrFake, LoopbackAnswersArePassedOver) {
    struct {
        std::vector<const char *> answers;
        const char *expect; // nullptr: fails
    } cases[] = {
        {{"127.0.1.1", "192.168.5.77"}, "192.168.5.77"},
        {{"127.0.0.1", "10.0.0.1", "192.168.1.1"}, "10.0.0.1"},
        {{"10.0.0.1", "127.0.0.1"}, "10.0.0.1"},
        {{"127.255.255.254", "126.255.255.255"}, "126.255.255.255"},
        {{"128.0.0.1"}, "128.0.0.1"},
        {{"127.0.1.1"}, nullptr},
        {{"127.0.0.1", "127.0.1.1", "127.1.2.3"}, nullptr},
    };
    for (const auto &c : cases) {
        fake.answers = c.answers;
        std::string shown;
        for (const char *a : c.answers)
            shown += std::string(a) + " ";
        for (bool local : {true, false}) {
            char host[ZEPH_LOCAL_HOSTNAME_MAX] = "";
            if (!local) strcpy(host, " partner");
            uint32_t ip = 0x12345678;
            EXPECT_EQ(GetIpAddr(&ip, host), c.expect ? 0 : 1) << shown;
            EXPECT_EQ(ip, c.expect ? Addr(c.expect) : 0x12345678u) << shown;
        }
    }
}

TEST(GetIpAddrReal, ThisHostsOwnName) {
    char expectName[256] = "";
    ASSERT_EQ(gethostname(expectName, sizeof expectName), 0);
    char host[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    uint32_t ip = 0;
    if (GetIpAddr(&ip, host) != 0)
        GTEST_SKIP() << "this host's name " << expectName << " has no IPv4 address";
    EXPECT_STREQ(host, expectName);
    EXPECT_NE(ip, 0u);
    EXPECT_NE(ntohl(ip) >> 24, 127u);
}

// The real resolver delivers every answer: localhost and a loopback address
// given as a name have nothing but loopback, and fail.
TEST(GetIpAddrReal, LoopbackNamesFail) {
    for (const char *name : {"localhost", "127.0.0.1", "127.0.1.1"}) {
        char host[ZEPH_LOCAL_HOSTNAME_MAX];
        snprintf(host, sizeof host, "%s", name);
        uint32_t ip = 0x12345678;
        EXPECT_EQ(GetIpAddr(&ip, host), 1) << name;
        EXPECT_EQ(ip, 0x12345678u) << name;
    }
}

// The resolver service itself keeps every IPv4 answer, in order.
TEST(GetIpAddrReal, ResolverDeliversTheAnswersAsGiven) {
    uint32_t addrs[4];
    size_t count = 0;
    ASSERT_EQ(PosixResolveIpv4("127.0.0.1", addrs, 4, &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(addrs[0], Addr("127.0.0.1"));
    EXPECT_NE(PosixResolveIpv4("127.0.0.1", addrs, 0, &count), 0);
}

} // namespace
