// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The services record: a record of another layout is refused, and every
// call reaches its member with the record's context.
#include <gtest/gtest.h>

#include <string.h>

#include "api/ZEPHAPI.h"
#include "tests/support/services_fixture.h"

namespace {

TEST(ServicesRecord, DefaultCarriesItsSizeAndVersion) {
    const ZEPH_SERVICES *def = GetDefaultServices();
    EXPECT_EQ(def->size, sizeof(ZEPH_SERVICES));
    EXPECT_EQ(def->version, ZEPH_SERVICES_VERSION);
    EXPECT_EQ(def->context, nullptr);
    EXPECT_EQ(GetServices(), def);
}

TEST(ServicesRecord, RecordOfAnotherLayoutIsRefusedAndTheOneInUseStays) {
    ZEPH_SERVICES mine = *GetDefaultServices();
    ASSERT_EQ(SetServices(&mine), 0);
    EXPECT_EQ(GetServices(), &mine);
    struct {
        uint32_t size, version;
    } cases[] = {
        {sizeof(ZEPH_SERVICES) - 8, ZEPH_SERVICES_VERSION},
        {sizeof(ZEPH_SERVICES) + 8, ZEPH_SERVICES_VERSION},
        {0, 0},
        {sizeof(ZEPH_SERVICES), ZEPH_SERVICES_VERSION + 1},
        {sizeof(ZEPH_SERVICES), 0},
    };
    for (const auto &c : cases) {
        ZEPH_SERVICES other = *GetDefaultServices();
        other.size = c.size;
        other.version = c.version;
        EXPECT_EQ(SetServices(&other), SVC_RECORD_REFUSED) << c.size << " " << c.version;
        EXPECT_EQ(GetServices(), &mine);
    }
    EXPECT_EQ(SetServices(nullptr), 0);
    EXPECT_EQ(GetServices(), GetDefaultServices());
}

// Two fakes of the same member, each with its own state: the library hands
// each call the context of the record in use.
struct Counter {
    int calls = 0;
    const void *block = nullptr;
};

void CountingAppc(void *context, void *vcb) {
    Counter *c = static_cast<Counter *>(context);
    c->calls++;
    c->block = vcb;
}

TEST(ServicesRecord, EveryCallGetsTheContextOfTheRecordInUse) {
    Counter first, second;
    for (Counter *c : {&first, &second, &second}) {
        ScopedServices svc;
        svc.record.context = c;
        svc.record.appc = CountingAppc;
        svc.Install();
        DEFINE_LOCAL_LU_ZEPH b;
        memset(&b, 0, sizeof b);
        b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
        // "LU1" in EBCDIC, blank-padded: no wildcard, so no lookup.
        static const unsigned char name[8] = {0xD3, 0xE4, 0xF1, 0x40, 0x40, 0x40, 0x40, 0x40};
        memcpy(b.lu_name, name, sizeof name);
        ZEPHAPI(&b);
        EXPECT_EQ(c->block, &b);
    }
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 2);
}

} // namespace
