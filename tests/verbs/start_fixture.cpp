// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The fakes and files behind StartTest.
#include "tests/verbs/start_fixture.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "tests/support/launch_support.h"
#include "names/names.h"

namespace starttest {

StartWorld world;

uint32_t Ip(const char *dotted) {
    struct in_addr a;
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

std::vector<std::string> EventsFrom(const std::string &from) {
    for (size_t i = 0; i < world.events.size(); ++i)
        if (world.events[i] == from)
            return std::vector<std::string>(world.events.begin() + (long)i, world.events.end());
    return {};
}

namespace {

// The name fills eight bytes padded with blanks and gets no NUL: "DEFAULT" ends in one blank, an
// empty actCfg becomes eight blanks, and a longer name is cut.
void CopyName(char *dst, const std::string &name) {
    memset(dst, ' ', 8);
    memcpy(dst, name.data(), name.size() < 8 ? name.size() : 8);
}

uint32_t FakeQueryServices(void *, uint32_t service, uint32_t level, QVKKERNELQSERV *rec,
                           uint32_t *count) {
    EXPECT_EQ(service, 9u);
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(*count, 1u);
    // Noted before the early return below, so that a test can tell whether the lock was held even
    // when the query fails.
    world.lockedAtQuery = world.locked;
    if (world.servicesRc != 0) return world.servicesRc;
    CopyName(rec->DefCfgName, world.defCfg);
    CopyName(rec->ActCfgName, world.actCfg);
    rec->WkstaType = 1;
    return 0;
}

uint32_t FakeQueryStatus(void *, uint32_t selector, uint32_t *status, char *name) {
    EXPECT_EQ(selector, 2u);
    EXPECT_EQ(*status, 0u);
    world.events.push_back("status");
    StatusReply r = {0, 2};
    if (!world.statusReplies.empty()) {
        // Calls past the end of the script get its last reply: with two replies, calls 0, 1, 2 and
        // 3 read entries 0, 1, 1 and 1.
        size_t i = world.statusCalls < world.statusReplies.size() ? world.statusCalls
                                                                  : world.statusReplies.size() - 1;
        r = world.statusReplies[i];
    }
    world.statusCalls++;
    *status = r.status;
    memcpy(name, "NODENAME", 9);
    return r.rc;
}

void FakeSleep(void *, uint32_t ms) {
    world.events.push_back("sleep " + std::to_string(ms));
}

int FakeRunProgram(void *, const char *program, char *const[], uint32_t, SVC_PROGRAM_END *) {
    world.events.push_back(std::string("run ") + program);
    return 0;
}

int FakeStartDetached(void *, const char *program, char *const argv[]) {
    world.events.push_back("start");
    world.startProgram = program;
    world.startArgv.clear();
    for (int i = 0; argv[i]; ++i)
        world.startArgv.push_back(argv[i]);
    return world.startRc;
}

const uintptr_t fakeQueue = 77;
// FakeStartSession hands this number out and FakeReadQueue puts it into its element, so the end
// that is read belongs to the session started.
const uint32_t fakeSid = 9;

int FakeCreateQueue(void *, const char *, uint32_t, uintptr_t *queue) {
    *queue = fakeQueue;
    return 0;
}

int FakeCloseQueue(void *, uintptr_t) {
    return 0;
}

int FakeStartSession(void *, const char *, char *const argv[], const char *, uint32_t *sid,
                     uint32_t *pid) {
    world.events.push_back("setup");
    world.setupArgv.clear();
    for (int i = 0; argv[i]; ++i)
        world.setupArgv.push_back(argv[i]);
    // Element 2 is the path between /R and /Q. The file is read at this moment to keep what the
    // tool would have found, whatever happens to it later.
    if (world.setupArgv.size() > 2) world.rspAtSetup = launchtest::Slurp(world.setupArgv[2]);
    *sid = fakeSid;
    *pid = 1234;
    return 0;
}

int FakeEndSession(void *, uint32_t) {
    return 0;
}

int FakeReadQueue(void *, uintptr_t, uint32_t, void **data, uint32_t *length, SVC_PROGRAM_END *) {
    // The element is the caller's until it comes back through FakeReleaseElement, whose free
    // matches this malloc. Its rc carries the setup tool's result, since the session start itself
    // reports success.
    QUEUEDATA *q = (QUEUEDATA *)malloc(sizeof *q);
    q->sid = (uint16_t)fakeSid;
    q->rc = world.setupRc;
    *data = q;
    *length = sizeof *q;
    return 0;
}

void FakeReleaseElement(void *, void *data) {
    free(data);
}

int FakeHostName(void *, char *name, size_t size) {
    world.hostLookups++;
    if (world.hostNameRc != 0) return world.hostNameRc;
    snprintf(name, size, "%s", "ws-local");
    return 0;
}

int FakeResolve(void *, const char *name, uint32_t *addrs, size_t, size_t *count) {
    if (strcmp(name, "ws-local") != 0) return 1;
    addrs[0] = world.localAddr;
    *count = 1;
    return 0;
}

} // namespace

int FakeLockDirectory(void *, const char *dir, uint32_t timeoutMs, uintptr_t *lock) {
    world.events.push_back("lock");
    world.lockDir = dir;
    world.lockWaitMs = timeoutMs;
    // A refused lock still leaves its event, directory and wait in world, but is not marked as
    // held.
    if (world.lockRc != 0) return world.lockRc;
    world.locked = true;
    *lock = 5;
    return 0;
}

int FakeUnlockDirectory(void *, uintptr_t lock) {
    EXPECT_EQ(lock, 5u);
    // Fails the test when the lock is released twice or was not taken.
    EXPECT_TRUE(world.locked);
    world.events.push_back("unlock");
    world.locked = false;
    return 0;
}

void StartTest::SetUp() {
    // world outlives a test, so this must come first; the address is set after it because the
    // reset puts it back to zero.
    world = StartWorld{};
    world.localAddr = Ip("192.168.5.77");
    svc.record.query_services = FakeQueryServices;
    svc.record.query_status = FakeQueryStatus;
    svc.record.sleep_ms = FakeSleep;
    svc.record.run_program = FakeRunProgram;
    svc.record.start_detached = FakeStartDetached;
    svc.record.create_queue = FakeCreateQueue;
    svc.record.close_queue = FakeCloseQueue;
    svc.record.start_session = FakeStartSession;
    svc.record.end_session = FakeEndSession;
    svc.record.read_queue = FakeReadQueue;
    svc.record.release_element = FakeReleaseElement;
    svc.record.get_host_name = FakeHostName;
    svc.record.resolve_ipv4 = FakeResolve;
    svc.Install();

    dir = launchtest::MakeTempDir("start");
    ASSERT_FALSE(dir.empty());
    const char *old = getenv("DPATH");
    // savedDpath is empty both for an unset and for an empty DPATH; this flag lets TearDown tell
    // them apart.
    hadDpath = old != nullptr;
    savedDpath = old ? old : "";
    setenv("DPATH", dir.c_str(), 1);
    UseConfigDir(dir + "/cfg");
}

void StartTest::TearDown() {
    if (hadDpath)
        setenv("DPATH", savedDpath.c_str(), 1);
    else
        unsetenv("DPATH");
    launchtest::RemoveTree(dir);
}

void StartTest::UseConfigDir(const std::string &cfg) {
    cfgDir = cfg;
    // The result is ignored because the directory may exist already: a test can call this again
    // with the same path just to restore QV.INI.
    mkdir(cfgDir.c_str(), 0755);
    ASSERT_TRUE(
        launchtest::WriteFile(dir + "/QV.INI", "[NODE]\r\nQVCONFIGPATH=" + cfgDir + "\r\n"));
}

void StartTest::WriteRsp(const std::string &name, const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += l + "\r\n";
    ASSERT_TRUE(launchtest::WriteFile(cfgDir + "/" + name + ".RSP", text));
}

std::string StartTest::ReadRsp(const std::string &name) {
    return launchtest::Slurp(cfgDir + "/" + name + ".RSP");
}

bool StartTest::HasRsp(const std::string &name) {
    return launchtest::Exists(cfgDir + "/" + name + ".RSP");
}

START_ZEPH StartTest::Request(const std::string &fqName, Timers t, const std::string &suffix) {
    START_ZEPH b;
    unsigned char *p = (unsigned char *)&b;
    // The bytes run from 0xA0 to 0xD1 and repeat, so none is zero and a field the verb clears or
    // overwrites stands out.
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
    // Padding comes before the conversion so that the blanks are converted too: in 17 bytes,
    // NETA.CP1 is followed by nine of them. Longer text is cut.
    s.resize(width, ' ');
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

std::string Ascii(const unsigned char *field, size_t width) {
    std::string s(width, '\0');
    Bcd2Asc((unsigned char *)s.data(), field, (uint32_t)width);
    return s;
}

void SetAscii(unsigned char *field, size_t width, const std::string &s, char fill) {
    memset(field, fill, width);
    memcpy(field, s.data(), s.size() < width ? s.size() : width);
}

std::string Bytes(const unsigned char *field, size_t width) {
    return std::string((const char *)field, width);
}

} // namespace starttest
