// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: one fake node world behind the services record. The node's
// entries (APPC, the kernel queries), the programs (the setup tool's
// session and termination queue, the node's start, the programs run and
// waited for), the sleeps, the directory lock and the resolver answer from
// a NodeWorld and record what they saw in it. FakeTheNode puts them into a
// record with the world as its context; a suite replaces any member after
// that with one of its own (which may call the world's).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "services/services.h"

namespace zephtest {

// 32-bit IPv4 value in network byte order from its dotted form.
uint32_t Ip(const char *dotted);

struct StatusReply {
    uint32_t rc;
    uint32_t status;
};

// How the termination notice of the setup tool comes back.
enum SetupNotice { NOTICE_OK, NOTICE_NULL_DATA, NOTICE_SHORT, NOTICE_FOREIGN_SID };

// The queue handle and the setup tool's session that the fakes hand out.
inline constexpr uintptr_t fakeQueue = 0x51;
inline constexpr uint32_t fakeSetupSid = 0x1234;

// What the fakes answer and what they saw. Events, in order: "setup",
// "start", "status", "sleep <ms>", "run <program>", "lock", "unlock".
struct NodeWorld {
    std::vector<std::string> events;
    // The node's kernel queries.
    uint32_t servicesRc = 0;
    std::string defCfg = "DEFAULT";
    std::string actCfg;
    std::vector<StatusReply> statusReplies; // the last one repeats; none: active
    size_t statusCalls = 0;
    // The node's APPC entry: its own primary code, passed back unchanged.
    uint16_t appcPrimaryRc = 0;
    int appcCalls = 0;
    // The setup tool, through its session and termination queue. Their
    // calls, in order: "create", "start", "read", "release", "end", "close".
    std::vector<std::string> setupCalls;
    int createQueueRc = 0;
    std::string queueName;
    uint32_t queueFlags = 99;
    int queuesCreated = 0;
    uintptr_t closedQueue = 0;
    int sessionRc = SVC_SESSION_STARTED;
    uint32_t setupSid = fakeSetupSid;
    uint32_t endedSid = 0;
    std::string setupProgram, termQueue;
    std::vector<std::string> setupArgv;
    std::string rspAtSetup; // ZEPH.RSP as the setup tool found it
    int readQueueRc = 0;
    uint32_t readTimeoutMs = 0;
    SetupNotice notice = NOTICE_OK;
    uint16_t setupRc = 0;
    void *handedOut = nullptr; // the notice read_queue gave
    void *released = nullptr;  // the notice released
    // The node's start command, started detached.
    std::string startProgram;
    std::vector<std::string> startArgv;
    int startRc = 0;
    // The configuration directory lock, when a test fakes it.
    bool locked = false;
    bool lockedAtQuery = false; // held when the node was asked
    int lockRc = 0;
    std::string lockDir;
    uint32_t lockWaitMs = 0;
    // The resolver: the local host's name and address.
    int hostNameRc = 0;
    int resolveRc = 0; // non-zero: the name resolves to nothing
    int hostLookups = 0;
    std::string hostName = "ws-local";
    uint32_t localAddr = 0;
    // Called on entering and leaving every fake, when set (a suite that
    // watches for calls that overlap).
    void (*enter)() = nullptr;
    void (*leave)() = nullptr;
};

// Events from the first one equal to `from` on.
std::vector<std::string> EventsFrom(const NodeWorld &world, const std::string &from);

// Puts the world's fakes into the record, the world as its context: the
// node's entries, the programs, the sleep and the resolver. The lock stays
// the record's; FakeLockDirectory and FakeUnlockDirectory fake it.
void FakeTheNode(ZEPH_SERVICES &record, NodeWorld &world);

// Fakes of the directory lock (context: the world): "lock" and "unlock"
// events, world.locked.
int FakeLockDirectory(void *context, const char *dir, uint32_t timeoutMs, uintptr_t *lock);
int FakeUnlockDirectory(void *context, uintptr_t lock);

} // namespace zephtest
