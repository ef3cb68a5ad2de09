// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The fakes of the node world: each reads and records its NodeWorld, the
// record's context.
#include "tests/support/fake_node.h"

#ifdef ZEPH_FAKE_NODE_GTEST
#include <gtest/gtest.h>
// A call the node's contract rules out fails the test.
#define FAKE_EXPECT(cond) EXPECT_TRUE(cond) << #cond
#else
// Outside the tests (the benchmarks, the fuzz targets) it ends the run.
#define FAKE_EXPECT(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "fake node: %s:%d: %s\n", __FILE__, __LINE__, #cond);                  \
            abort();                                                                               \
        }                                                                                          \
    } while (0)
#endif

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/ZEPHAPI.h"
#include "node/QVKAPI.h"
#include "tests/support/test_files.h"

namespace zephtest {

uint32_t Ip(const char *dotted) {
    struct in_addr a;
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

std::vector<std::string> EventsFrom(const NodeWorld &world, const std::string &from) {
    for (size_t i = 0; i < world.events.size(); ++i)
        if (world.events[i] == from)
            return std::vector<std::string>(world.events.begin() + (long)i, world.events.end());
    // An event that never came gives an empty list, which a comparison with an expected sequence
    // then shows as a mismatch.
    return {};
}

namespace {

// The world of a call, with its enter and leave hooks around the call.
class Call {
  public:
    // Each fake creates its Call first, so enter runs before the world is touched and leave runs
    // on every return path, early failures included. A copy would run leave twice, hence the
    // deleted copy operations.
    explicit Call(void *context) : w(*static_cast<NodeWorld *>(context)) {
        if (w.enter) w.enter();
    }
    ~Call() {
        if (w.leave) w.leave();
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    NodeWorld &w;
};

// Copies the strings up to the null pointer that ends argv, so the record stays valid after the
// caller's array is gone.
std::vector<std::string> Args(char *const argv[]) {
    std::vector<std::string> args;
    for (int i = 0; argv[i]; ++i)
        args.push_back(argv[i]);
    return args;
}

// The field is 8 bytes, blank-padded and without a NUL: "DEFAULT" is stored with one blank after
// it.
void CopyName(char *dst, const std::string &name) {
    memset(dst, ' ', 8);
    memcpy(dst, name.data(), name.size() < 8 ? name.size() : 8);
}

void FakeAppc(void *context, void *vcb) {
    Call c(context);
    c.w.appcCalls++;
    uint16_t prc = c.w.appcPrimaryRc;
    // The block arrives untyped, so the code is written at its offset in the common header; the
    // rest of the block stays as the caller left it.
    memcpy((char *)vcb + offsetof(ZEPH_HDR, primary_rc), &prc, sizeof prc);
}

uint32_t FakeQueryServices(void *context, uint32_t service, uint32_t level, QVKKERNELQSERV *rec,
                           uint32_t *count) {
    Call c(context);
    FAKE_EXPECT(service == 9u);
    FAKE_EXPECT(level == 0u);
    FAKE_EXPECT(*count == 1u);
    // Noted before the failure return, so a test can tell whether the lock was held even when the
    // query is made to fail.
    c.w.lockedAtQuery = c.w.locked;
    if (c.w.servicesRc != 0) return c.w.servicesRc;
    CopyName(rec->DefCfgName, c.w.defCfg);
    CopyName(rec->ActCfgName, c.w.actCfg);
    rec->WkstaType = 1;
    return 0;
}

uint32_t FakeQueryStatus(void *context, uint32_t selector, uint32_t *status, char *name) {
    Call c(context);
    FAKE_EXPECT(selector == 2u);
    // The caller must clear the status before the call; it is overwritten below even when the
    // reply carries an error code.
    FAKE_EXPECT(*status == 0u);
    c.w.events.push_back("status");
    StatusReply r = {0, 2};
    if (!c.w.statusReplies.empty()) {
        // The index stops at the last reply: with two replies, calls 0, 1, 2 and 3 get replies 0,
        // 1, 1 and 1.
        size_t last = c.w.statusReplies.size() - 1;
        r = c.w.statusReplies[c.w.statusCalls < last ? c.w.statusCalls : last];
    }
    c.w.statusCalls++;
    *status = r.status;
    // Nine bytes are copied, the eight letters and the NUL, so the caller's buffer must hold nine.
    memcpy(name, "NODENAME", 9);
    return r.rc;
}

// No time passes; the wait exists only as an event, such as "sleep 500" for 500 ms.
void FakeSleep(void *context, uint32_t ms) {
    Call c(context);
    c.w.events.push_back("sleep " + std::to_string(ms));
}

int FakeRunProgram(void *context, const char *program, char *const[], uint32_t, SVC_PROGRAM_END *) {
    Call c(context);
    c.w.events.push_back(std::string("run ") + program);
    return 0;
}

int FakeStartDetached(void *context, const char *program, char *const argv[]) {
    Call c(context);
    // The attempt is recorded whatever startRc says, so a start that is made to fail still shows
    // among the events.
    c.w.events.push_back("start");
    c.w.startProgram = program;
    c.w.startArgv = Args(argv);
    return c.w.startRc;
}

int FakeCreateQueue(void *context, const char *name, uint32_t flags, uintptr_t *queue) {
    Call c(context);
    c.w.setupCalls.push_back("create");
    c.w.queueName = name;
    c.w.queueFlags = flags;
    // Counts attempts, failed ones too. On failure the caller's handle is not written.
    c.w.queuesCreated++;
    if (c.w.createQueueRc != 0) return c.w.createQueueRc;
    *queue = fakeQueue;
    return 0;
}

int FakeCloseQueue(void *context, uintptr_t queue) {
    Call c(context);
    c.w.setupCalls.push_back("close");
    c.w.closedQueue = queue;
    return 0;
}

int FakeStartSession(void *context, const char *program, char *const argv[], const char *termQueue,
                     uint32_t *sid, uint32_t *pid) {
    Call c(context);
    // Goes into both lists: events places the setup among the status queries and sleeps,
    // setupCalls among the queue calls.
    c.w.events.push_back("setup");
    c.w.setupCalls.push_back("start");
    c.w.setupProgram = program;
    c.w.termQueue = termQueue;
    c.w.setupArgv = Args(argv);
    // The response file named by the third argument is read now, because the code under test may
    // change or remove it once the session is over.
    if (c.w.setupArgv.size() > 2) c.w.rspAtSetup = ReadFile(c.w.setupArgv[2]);
    *sid = c.w.setupSid;
    *pid = 4242;
    return c.w.sessionRc;
}

int FakeEndSession(void *context, uint32_t sid) {
    Call c(context);
    c.w.setupCalls.push_back("end");
    c.w.endedSid = sid;
    return 0;
}

// The setup tool's termination notice, as the world says it comes.
int FakeReadQueue(void *context, uintptr_t queue, uint32_t timeoutMs, void **data, uint32_t *length,
                  SVC_PROGRAM_END *) {
    Call c(context);
    c.w.setupCalls.push_back("read");
    c.w.readTimeoutMs = timeoutMs;
    // A wrong handle or a set failure code returns before anything is allocated, so there is
    // nothing for the caller to release.
    if (queue != fakeQueue) return 1;
    if (c.w.readQueueRc != 0) return c.w.readQueueRc;
    // Allocated with malloc because FakeReleaseElement gives it back with free; ownership passes
    // to the caller with the data pointer.
    QUEUEDATA *q = (QUEUEDATA *)malloc(sizeof *q);
    q->sid = (uint16_t)c.w.setupSid;
    q->rc = c.w.setupRc;
    *length = sizeof *q;
    // The notice is built well-formed and then spoiled in one respect. With NOTICE_NULL_DATA the
    // length still tells the full size, and with NOTICE_FOREIGN_SID a session 0x1234 is answered
    // as 0x1235.
    switch (c.w.notice) {
    case NOTICE_OK:
        break;
    case NOTICE_NULL_DATA:
        free(q);
        q = nullptr;
        break;
    case NOTICE_SHORT:
        *length = 3;
        break;
    case NOTICE_FOREIGN_SID:
        q->sid = (uint16_t)(c.w.setupSid + 1);
        break;
    }
    *data = q;
    c.w.handedOut = q;
    return 0;
}

void FakeReleaseElement(void *context, void *data) {
    Call c(context);
    c.w.setupCalls.push_back("release");
    // Kept only to be compared with handedOut; after the free below it must not be dereferenced.
    c.w.released = data;
    free(data);
}

int FakeHostName(void *context, char *name, size_t size) {
    Call c(context);
    c.w.hostLookups++;
    if (c.w.hostNameRc != 0) return c.w.hostNameRc;
    snprintf(name, size, "%s", c.w.hostName.c_str());
    return 0;
}

int FakeResolve(void *context, const char *name, uint32_t *addrs, size_t, size_t *count) {
    Call c(context);
    // Only the world's own host name resolves, and to exactly one address; on failure neither the
    // addresses nor the count are written.
    if (c.w.hostName != name || c.w.resolveRc != 0) return 1;
    addrs[0] = c.w.localAddr;
    *count = 1;
    return 0;
}

} // namespace

void FakeTheNode(ZEPH_SERVICES &record, NodeWorld &world) {
    // Only the address is stored, so the world must outlive every call made through the record.
    record.context = &world;
    record.appc = FakeAppc;
    record.query_services = FakeQueryServices;
    record.query_status = FakeQueryStatus;
    record.sleep_ms = FakeSleep;
    record.run_program = FakeRunProgram;
    record.start_detached = FakeStartDetached;
    record.create_queue = FakeCreateQueue;
    record.close_queue = FakeCloseQueue;
    record.start_session = FakeStartSession;
    record.end_session = FakeEndSession;
    record.read_queue = FakeReadQueue;
    record.release_element = FakeReleaseElement;
    record.get_host_name = FakeHostName;
    record.resolve_ipv4 = FakeResolve;
}

int FakeLockDirectory(void *context, const char *dir, uint32_t timeoutMs, uintptr_t *lock) {
    Call c(context);
    c.w.events.push_back("lock");
    c.w.lockDir = dir;
    c.w.lockWaitMs = timeoutMs;
    // A refused lock leaves its event behind, but locked stays as it was and no handle is written.
    if (c.w.lockRc != 0) return c.w.lockRc;
    c.w.locked = true;
    *lock = 5;
    return 0;
}

int FakeUnlockDirectory(void *context, uintptr_t lock) {
    Call c(context);
    // The handle must be the one FakeLockDirectory hands out, and the lock must be held, so a
    // second unlock in a row fails the next check.
    FAKE_EXPECT(lock == 5u);
    FAKE_EXPECT(c.w.locked);
    c.w.events.push_back("unlock");
    c.w.locked = false;
    return 0;
}

} // namespace zephtest
