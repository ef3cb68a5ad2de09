// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The world, the home and the request behind StartTest.
#include "tests/verbs/start_fixture.h"

#include <string.h>

#include "names/names.h"

namespace starttest {

StartWorld world;

std::vector<std::string> EventsFrom(const std::string &from) {
    return zephtest::EventsFrom(world, from);
}

void StartTest::SetUp() {
    // Assigning to the one global drops what an earlier test scripted or recorded, so this must
    // come before anything sets up the new world.
    world = StartWorld{};
    world.localAddr = Ip("192.168.5.77");
    zephtest::FakeTheNode(svc.record, world);
    // Install follows the changes to the record; a test that swaps in further fakes afterwards
    // calls it again.
    svc.Install();
    OpenHome("start", "cfg");
}

START_ZEPH StartTest::Request(const std::string &fqName, Timers t, const std::string &suffix) {
    START_ZEPH b;
    unsigned char *p = (unsigned char *)&b;
    // The bytes run from 0xA0 to 0xD1 and start over at byte 50, so none is zero and a stray write
    // shows up when a test compares the whole block.
    for (size_t i = 0; i < sizeof b; ++i)
        p[i] = (unsigned char)(0xA0 + i % 50); // untouched fields keep a pattern
    b.opcode = OP_START_ZEPH;
    b.primary_rc = 0x1111; // stale codes, cleared by the entry point
    b.secondary_rc = 0x22222222;
    SetEbcdic(b.fqcp_name, sizeof b.fqcp_name, fqName);
    SetAscii(b.cp_alias, sizeof b.cp_alias, "CP1");
    b.ip_address_mask = Ip("255.255.255.0");
    b.connection_retry_secs = t.connRetry;
    b.unacked_dg_retry_secs = t.unackedDg;
    b.unsent_dg_retry_secs = t.unsentDg;
    b.inactivity_timer_secs = t.inactivity;
    b.conwait_secs = t.conwait;
    SetAscii(b.domain_name_suffix, sizeof b.domain_name_suffix, suffix);
    return b;
}

void StartTest::Run(START_ZEPH &b) {
    ZEPHAPI(&b);
}

void SetEbcdic(unsigned char *field, size_t width, const std::string &ascii) {
    std::string s = ascii;
    // Pads or cuts before converting, so the blanks are converted too: "NETA.CP1" in 17 bytes gets
    // nine.
    s.resize(width, ' ');
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

std::string Ascii(const unsigned char *field, size_t width) {
    // Sized first because the conversion writes straight into the string; trailing blanks stay in
    // the result.
    std::string s(width, '\0');
    Bcd2Asc((unsigned char *)s.data(), field, (uint32_t)width);
    return s;
}

void SetAscii(unsigned char *field, size_t width, const std::string &s, char fill) {
    memset(field, fill, width);
    // Longer text is cut at the width, and no terminator is added.
    memcpy(field, s.data(), s.size() < width ? s.size() : width);
}

std::string Bytes(const unsigned char *field, size_t width) {
    // The explicit length keeps zero bytes.
    return std::string((const char *)field, width);
}

} // namespace starttest
