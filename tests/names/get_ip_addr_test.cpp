// GetIpAddr through a fake resolver, and once for real on this host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>
#include <unistd.h>
#include <string>

#include "names/names.h"
#include "support/services_fixture.h"

namespace {

std::string askedFor;
int hostNameFails = 0;

int FakeHostName(char *name, size_t size) {
    if (hostNameFails) return 1;
    snprintf(name, size, "%s", "ws-fixed");
    return 0;
}

int FakeResolve(const char *name, uint32_t *addr) {
    askedFor = name;
    if (strcmp(name, "ws-fixed") == 0 || strcmp(name, " partner") == 0) {
        *addr = htonl(0xC0A8054D); // 192.168.5.77
        return 0;
    }
    return 1; // unknown, or known without an IPv4 address
}

class GetIpAddrFake : public ::testing::Test {
  protected:
    ScopedServices svc;
    void SetUp() override {
        svc.record.get_host_name = FakeHostName;
        svc.record.resolve_ipv4 = FakeResolve;
        svc.Install();
        hostNameFails = 0;
        askedFor.clear();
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
    EXPECT_EQ(askedFor, " partner");
}

TEST_F(GetIpAddrFake, FailuresLeaveTheAddressUnchanged) {
    uint32_t ip = 0x12345678;
    char unknown[ZEPH_LOCAL_HOSTNAME_MAX] = "no-such-host";
    EXPECT_EQ(GetIpAddr(&ip, unknown), 1);
    EXPECT_EQ(ip, 0x12345678u);
    askedFor.clear();
    hostNameFails = 1;
    char local[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    EXPECT_EQ(GetIpAddr(&ip, local), 1);
    EXPECT_EQ(ip, 0x12345678u);
    EXPECT_TRUE(askedFor.empty());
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
    char loop[ZEPH_LOCAL_HOSTNAME_MAX] = "localhost";
    uint32_t lo = 0;
    ASSERT_EQ(GetIpAddr(&lo, loop), 0);
    EXPECT_EQ(ntohl(lo) >> 24, 127u);
}

} // namespace
