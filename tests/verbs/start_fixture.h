// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test fixture for START_ZEPH: the fake node world of tests/support (a
// fake node, fake setup tool and node start, a fake sleep and resolver
// through the services record) and a fake node home on disk: a
// configuration directory with its response files and a QV.INI found along
// DPATH, all in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tests/support/fake_node.h"
#include "tests/support/fake_node_home.h"
#include "tests/support/services_fixture.h"

namespace starttest {

using zephtest::FakeLockDirectory;
using zephtest::FakeUnlockDirectory;
using zephtest::Ip;
using zephtest::StatusReply;

// What the fakes answer and what they saw (the record's context).
using StartWorld = zephtest::NodeWorld;
extern StartWorld world;

// Events from the first one equal to `from` on.
std::vector<std::string> EventsFrom(const std::string &from);

struct Timers {
    uint16_t connRetry, unackedDg, unsentDg, inactivity, conwait;
};

class StartTest : public ::testing::Test, public zephtest::FakeNodeHome {
  public:
    ScopedServices svc;

    void SetUp() override;

    // A complete request: NETA.CP1, alias CP1, the given timers and suffix.
    static START_ZEPH Request(const std::string &fqName = "NETA.CP1",
                              Timers t = {100, 20, 5, 60, 45},
                              const std::string &suffix = "sna.test");
    // Runs the block through the entry point.
    static void Run(START_ZEPH &b);
};

// Field helpers.
void SetEbcdic(unsigned char *field, size_t width, const std::string &ascii);
std::string Ascii(const unsigned char *field, size_t width);
void SetAscii(unsigned char *field, size_t width, const std::string &s, char fill = ' ');
std::string Bytes(const unsigned char *field, size_t width);

} // namespace starttest
