// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: START_ZEPH through ZEPHAPI with every node and host service
// faked, so that no program runs and no sleep happens: the kernel query,
// the resolver, the setup tool's session and queue, the start command, the
// status poll and the sleeps are the tests' fake node world
// (tests/support/fake_node.h), answering as the input says; the profile is
// faked here. The
// response files are real files in a scratch configuration directory (the
// flush to disk and the directory sync are left out for speed). After
// every call:
// - the codes are one of the pairs START_ZEPH may report;
// - update_cfg_file, key, the reserved bytes and the mask never change;
//   an invalid name changes nothing but the codes;
// - a completed request holds a valid name without wildcards;
// - the comparison branch writes no file and starts nothing;
// - the start branch sleeps only 5000 or 10000 ms, within the poll's bound,
//   runs QVSTART on ZEPH.RSP alone, releases every queue it creates and every
//   notice it reads, and on success has slept 5000 + 5000 per further
//   query + 10000 ms;
// - no descriptor stays open.
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "config/config.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/start_block.h"
#include "names/names.h"
#include "services/services.h"
#include "tests/support/fake_node.h"

namespace {

std::string scratch, configDir, profilePath;

// The profile, as the input gives it.
struct Profile {
    bool missing = false;
    std::string text;
};
Profile profile;

// The node world the input sets up, and what it saw.
zephtest::NodeWorld world;

int FakeFindOnPath(void *, const char *env, const char *file, char *path, size_t size) {
    FUZZ_CHECK(strcmp(env, "DPATH") == 0 && strcmp(file, "QV.INI") == 0);
    if (profile.missing) return 1;
    FUZZ_CHECK(profilePath.size() < size);
    memcpy(path, profilePath.c_str(), profilePath.size() + 1);
    return 0;
}

int FakeReadWholeFile(void *, const char *path, size_t maxSize, char **data, size_t *size) {
    // Beside the profile, the start reads the stop notice: there is none.
    std::string notice = profilePath.substr(0, profilePath.rfind('/') + 1) + "ZEPH.STOP";
    if (notice == path) return 1;
    FUZZ_CHECK(profilePath == path);
    if (profile.text.size() > maxSize) return 1;
    char *buf = (char *)calloc(profile.text.size() + 1, 1);
    memcpy(buf, profile.text.data(), profile.text.size());
    *data = buf;
    *size = profile.text.size();
    return 0;
}

// The profile comes from the input, so the configuration directory may name
// any place: files are opened and written only inside the scratch directory.
bool InsideScratch(const char *path) {
    std::string p = path ? path : "";
    if (p.compare(0, scratch.size() + 1, scratch + "/") != 0) return false;
    return p.find("/..") == std::string::npos && p.find("/./") == std::string::npos;
}

FILE *GuardedOpenRead(void *, const char *path) {
    return InsideScratch(path) ? PosixOpenRead(path) : nullptr;
}

FILE *GuardedCreateTemp(void *, const char *dir, const char *prefix, uint32_t mode, char *path,
                        size_t size) {
    std::string probe = std::string(dir ? dir : "") + "/" + (prefix ? prefix : "");
    return InsideScratch(probe.c_str()) ? PosixCreateTemp(dir, prefix, mode, path, size) : nullptr;
}

int FlushOnly(void *, FILE *f) {
    return fflush(f) == 0 ? 0 : -1;
}

int RenameOnly(void *, const char *src, const char *dst) {
    if (!InsideScratch(src) || !InsideScratch(dst)) return -1;
    return rename(src, dst) == 0 ? 0 : -1;
}

ZEPH_SERVICES services;

void InstallFakes() {
    services = *GetDefaultServices();
    zephtest::FakeTheNode(services, world);
    services.find_on_path = FakeFindOnPath;
    services.read_whole_file = FakeReadWholeFile;
    services.open_read = GuardedOpenRead;
    services.create_temp = GuardedCreateTemp;
    services.flush_to_disk = FlushOnly;
    services.replace_file = RenameOnly;
    services.appc = nullptr; // START_ZEPH never calls the APPC entry
    SetServices(&services);
}

// A configuration name as the node reports it: one of a few names the
// directory has files for, or bytes of the input.
void TakeConfigName(FuzzReader &in, char *field) {
    static const char *const names[] = {"DEFAULT", "ACTIVE", "", "MISSING"};
    uint8_t pick = in.Byte();
    memset(field, pick & 0x10 ? '\0' : ' ', 8);
    if (pick & 0x80) {
        in.Bytes(field, 8);
        for (int i = 0; i < 8; ++i)
            if (field[i] == '/') field[i] = '_'; // stay inside the directory
        return;
    }
    const char *n = names[pick % 4];
    memcpy(field, n, strlen(n));
}

// Response files: a complete one, one without KORVEL, or text of the input.
std::string TakeResponseFile(FuzzReader &in) {
    uint8_t pick = in.Byte();
    switch (pick % 4) {
    case 0:
        return "LOCAL_CP=(\r\n  NAME=NETA.CP1\r\n  CP_ALIAS=CP1\r\n)\r\nKORVEL=(\r\n"
               "  SNASUFFIX=zeph.invalid\r\n  CONNWAIT_SECS=30\r\n  CONN_RETRY_SECS=300\r\n"
               "  UNACKED_DG_RETRY_SECS=10\r\n  UNSENT_DG_RETRY_SECS=3\r\n"
               "  INACTIVITY_TIMER_SECS=30\r\n)\r\n";
    case 1:
        return "* default\r\nLOCAL_CP=(\r\n  NAME=NETA.CP1\r\n)\r\nSNA_DEFAULTS=(\r\n"
               "  DEFAULT_ROUTING_PREFERENCE=2\r\n)\r\n";
    default: {
        size_t len = in.U16() % 2048;
        std::string s;
        for (size_t i = 0; i < len && in.Left() > 0; ++i)
            s += (char)in.Byte();
        return s;
    }
    }
}

// Length of a configuration name as a string: trailing blanks and NULs
// trimmed, ended at its first NUL.
size_t TrimmedLength(const char *field) {
    size_t n = 8;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    return strnlen(field, n);
}

bool ValidCodes(uint16_t prc, uint32_t src) {
    if (prc == PRC_OK) return src == 0 || src == SRC_VALUES_REPLACED;
    if (prc == PRC_PARAMETER_CHECK) return src == SRC_BAD_FQCP_NAME;
    if (prc == PRC_ZEPH_FAILURE)
        return src == SRC_NOT_CONFIGURED || src == SRC_CONFIG_FAILED || src == SRC_NO_IP_ADDRESS;
    return false;
}

// What the world saw, counted.
struct Seen {
    int queuesCreated = 0, queuesOpen = 0, sessions = 0, detached = 0, otherPrograms = 0;
    int sleeps = 0;
    uint64_t sleptMs = 0;
    bool badSleep = false;
};

Seen Count(const zephtest::NodeWorld &w) {
    Seen s;
    for (const std::string &e : w.events) {
        if (e == "setup") s.sessions++;
        if (e == "start") s.detached++;
        if (e.rfind("run ", 0) == 0) s.otherPrograms++;
        if (e.rfind("sleep ", 0) == 0) {
            const uint64_t ms = strtoull(e.c_str() + 6, nullptr, 10);
            s.sleeps++;
            s.sleptMs += ms;
            if (ms != 5000 && ms != 10000) s.badSleep = true;
        }
    }
    for (const std::string &c : w.setupCalls) {
        if (c == "create" && w.createQueueRc == 0) s.queuesCreated++, s.queuesOpen++;
        if (c == "close") s.queuesOpen--;
    }
    return s;
}

// The calls the verb made, as the node's contract wants them: one queue at
// a time, read only while it is open, the setup tool started on ZEPH.RSP
// while it is, its session ended, and QVSTART on ZEPH.RSP alone.
void CheckCalls(const zephtest::NodeWorld &w) {
    int open = 0;
    for (const std::string &c : w.setupCalls) {
        if (c == "create") {
            FUZZ_CHECK(open == 0);
            FUZZ_CHECK(w.queueName == "\\QUEUES\\MORVA.QUE" && w.queueFlags == 0);
            open += w.createQueueRc == 0;
        }
        if (c == "close") open--;
        if (c == "start" || c == "read") FUZZ_CHECK(open == 1);
        if (c == "end") FUZZ_CHECK(w.endedSid == w.setupSid);
    }
    FUZZ_CHECK(w.closedQueue == 0 || w.closedQueue == zephtest::fakeQueue);
    if (!w.setupProgram.empty()) {
        const std::vector<std::string> &a = w.setupArgv;
        FUZZ_CHECK(w.setupProgram == "QVSETUP.EXE" && w.termQueue == "\\QUEUES\\MORVA.QUE");
        FUZZ_CHECK(a.size() == 4 && a[1] == "/R" && a[2] == configDir + "/ZEPH.RSP" &&
                   a[3] == "/Q");
    }
    if (!w.startProgram.empty())
        FUZZ_CHECK(w.startProgram == "QVSTART" && w.startArgv.size() == 2 &&
                   w.startArgv[1] == configDir + "/ZEPH.RSP");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    scratch = FuzzScratchDir();
    configDir = scratch + "/config";
    profilePath = scratch + "/QV.INI";
    FUZZ_CHECK(mkdir(configDir.c_str(), 0700) == 0);
    InstallFakes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzReader in(data, size);
    uint8_t flags = in.Byte();
    world = zephtest::NodeWorld{};
    world.hostName = "ws-fuzz";
    profile = Profile{};
    world.servicesRc = (flags & 0x07) == 0x07 ? in.U32() : 0;
    char defCfg[8], actCfg[8];
    TakeConfigName(in, defCfg);
    TakeConfigName(in, actCfg);
    world.defCfg.assign(defCfg, 8);
    world.actCfg.assign(actCfg, 8);
    profile.missing = (flags & 0x18) == 0x18;
    if (flags & 0x20) {
        size_t len = in.Byte();
        for (size_t i = 0; i < len; ++i)
            profile.text += (char)in.Byte();
    } else {
        profile.text = "QVCONFIGPATH=" + configDir + "\r\n";
    }
    world.hostNameRc = (flags & 0xC0) == 0xC0 ? 1 : 0;
    world.resolveRc = (flags & 0xC0) == 0x80 ? 1 : 0;
    world.localAddr = in.U32();
    uint8_t setup = in.Byte();
    world.createQueueRc = (setup & 0x03) == 0x03 ? 1 : 0;
    uint8_t start = (setup >> 2) & 0x03;
    world.sessionRc = start == 3 ? 3 : (start == 2 ? SVC_SESSION_STARTED_BACKGROUND : 0);
    world.readQueueRc = (setup & 0x10) ? 5 : 0;
    static const zephtest::SetupNotice notices[] = {zephtest::NOTICE_OK, zephtest::NOTICE_NULL_DATA,
                                                    zephtest::NOTICE_SHORT,
                                                    zephtest::NOTICE_FOREIGN_SID};
    world.notice = notices[(setup >> 5) & 0x03];
    static const uint16_t setupRcs[] = {0, 4, 65108, 2, 1, 12};
    world.setupRc = setupRcs[in.Byte() % 6];
    size_t polls = in.Byte() % 8;
    for (size_t i = 0; i < polls; ++i) {
        static const uint32_t rcs[] = {0, 0, 0, 37, 40, 1};
        uint8_t b = in.Byte();
        world.statusReplies.push_back({rcs[b % 6], (uint32_t)(b >> 4) % 4});
    }

    std::string defaultRsp = TakeResponseFile(in);
    std::string activeRsp = TakeResponseFile(in);
    FUZZ_CHECK(FuzzWriteFile(configDir + "/DEFAULT.RSP", defaultRsp));
    FUZZ_CHECK(FuzzWriteFile(configDir + "/ACTIVE.RSP", activeRsp));

    START_ZEPH block;
    FuzzStartBlock(in, &block, !(flags & 1) || in.Left() < sizeof block);
    START_ZEPH before = block;

    int fds = FuzzCountFds();
    ZEPHAPI(&block);
    FUZZ_CHECK(FuzzCountFds() == fds);

    const Seen seen = Count(world);
    if (getenv("ZEPH_FUZZ_TRACE"))
        fprintf(stderr, "codes %04x %08x: queues %d sessions %d started %d polls %zu slept %llu\n",
                block.primary_rc, block.secondary_rc, seen.queuesCreated, seen.sessions,
                seen.detached, world.statusCalls, (unsigned long long)seen.sleptMs);
    CheckCalls(world);
    FUZZ_CHECK(block.opcode == OP_START_ZEPH);
    FUZZ_CHECK(ValidCodes(block.primary_rc, block.secondary_rc));
    FUZZ_CHECK(block.update_cfg_file == before.update_cfg_file);
    FUZZ_CHECK(block.ip_address_mask == before.ip_address_mask);
    FUZZ_CHECK(memcmp(block.key, before.key, sizeof block.key) == 0);
    FUZZ_CHECK(memcmp(block.reserv1, before.reserv1, sizeof block.reserv1) == 0);
    FUZZ_CHECK(memcmp(block.reserv2, before.reserv2, sizeof block.reserv2) == 0);
    FUZZ_CHECK(memcmp(block.reserv3, before.reserv3, sizeof block.reserv3) == 0);
    FUZZ_CHECK(memcmp(block.reserv4, before.reserv4, sizeof block.reserv4) == 0);
    FUZZ_CHECK(seen.otherPrograms == 0);
    FUZZ_CHECK(seen.queuesOpen == 0);
    FUZZ_CHECK(world.handedOut == nullptr || world.released == world.handedOut);
    FUZZ_CHECK(!seen.badSleep);
    FUZZ_CHECK(seen.sleptMs <= 5000u + 5u * 60u * 1000u + 10000u);

    if (block.primary_rc == PRC_PARAMETER_CHECK) {
        START_ZEPH masked = block;
        masked.primary_rc = before.primary_rc;
        masked.secondary_rc = before.secondary_rc;
        FUZZ_CHECK(memcmp(&masked, &before, sizeof masked) == 0);
    } else if (!(block.primary_rc == PRC_ZEPH_FAILURE && block.secondary_rc == SRC_NO_IP_ADDRESS)) {
        unsigned char ascii[17], netId[8], name[8];
        Bcd2Asc(ascii, block.fqcp_name, 17);
        FUZZ_CHECK(memchr(ascii, '*', 17) == nullptr);
        // A running configuration's name is taken over as it stands.
        if (block.secondary_rc != SRC_VALUES_REPLACED)
            FUZZ_CHECK(ParseFqName(ascii, netId, name) == 0);
    }

    // The comparison branch touches neither the directory nor the node.
    if (TrimmedLength(actCfg) > 0) {
        FUZZ_CHECK(seen.queuesCreated == 0 && seen.sessions == 0 && seen.detached == 0);
        FUZZ_CHECK(FuzzListDir(configDir.c_str()) ==
                   (std::vector<std::string>{"ACTIVE.RSP", "DEFAULT.RSP"}));
    }
    // The node is started only after the setup tool succeeded.
    if (seen.detached > 0) {
        FUZZ_CHECK(seen.detached == 1 && world.notice == zephtest::NOTICE_OK);
        FUZZ_CHECK(world.setupRc == 0 || world.setupRc == 4 || world.setupRc == 65108);
    }

    if (seen.detached == 0) FUZZ_CHECK(seen.sleeps == 0);
    if (block.primary_rc == PRC_OK && block.secondary_rc == 0 && seen.detached == 1) {
        FUZZ_CHECK(seen.queuesCreated == 1 && seen.sessions == 1);
        FUZZ_CHECK(seen.sleptMs == 5000u + 5000u * (uint64_t)(world.statusCalls - 1) + 10000u);
    }

    static const char *const keep[] = {nullptr};
    FuzzClearDir(configDir.c_str(), keep);
    return 0;
}
