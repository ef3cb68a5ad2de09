// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test fixture for START_ZEPH: a fake node, fake setup tool and node start,
// a fake sleep and resolver through the services record, and real files:
// a configuration directory with its response files and a QV.INI found
// along DPATH, all in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tests/support/services_fixture.h"

namespace starttest {

struct StatusReply {
    uint32_t rc;
    uint32_t status;
};

// What the fakes answer and what they saw. Events, in order: "setup",
// "start", "status", "sleep <ms>", "run <program>".
struct StartWorld {
    std::vector<std::string> events;
    // node
    uint32_t servicesRc = 0;
    std::string defCfg = "DEFAULT";
    std::string actCfg;
    std::vector<StatusReply> statusReplies; // the last one repeats; none: active
    size_t statusCalls = 0;
    // setup tool and node start
    uint16_t setupRc = 0;
    std::vector<std::string> setupArgv;
    std::string rspAtSetup; // ZEPH.RSP as the setup tool found it
    std::string startProgram;
    std::vector<std::string> startArgv;
    int startRc = 0; // what the node start answers
    // configuration directory lock (when a test fakes it)
    bool locked = false;
    bool lockedAtQuery = false; // held when the node was asked
    int lockRc = 0;
    std::string lockDir;
    uint32_t lockWaitMs = 0;
    // resolver
    int hostNameRc = 0;
    int hostLookups = 0;
    uint32_t localAddr = 0;
};
extern StartWorld world;

// 32-bit IPv4 value in network byte order from its dotted form.
uint32_t Ip(const char *dotted);

// Fakes of the directory lock: "lock" and "unlock" events, world.locked.
int FakeLockDirectory(void *, const char *dir, uint32_t timeoutMs, uintptr_t *lock);
int FakeUnlockDirectory(void *, uintptr_t lock);

// Events from the first one equal to `from` on.
std::vector<std::string> EventsFrom(const std::string &from);

struct Timers {
    uint16_t connRetry, unackedDg, unsentDg, inactivity, conwait;
};

class StartTest : public ::testing::Test {
  public:
    ScopedServices svc;
    std::string dir;    // temporary root, holds QV.INI
    std::string cfgDir; // the configuration directory named by the profile
    std::string savedDpath;
    bool hadDpath = false;

    void SetUp() override;
    void TearDown() override;
    // Uses cfg as the configuration directory (created, written into QV.INI).
    void UseConfigDir(const std::string &cfg);
    // Writes cfgDir/<name>.RSP from lines joined with CR LF.
    void WriteRsp(const std::string &name, const std::vector<std::string> &lines);
    std::string ReadRsp(const std::string &name);
    bool HasRsp(const std::string &name);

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
