// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: START_ZEPH through ZEPHAPI with every node and host service
// faked, so that no program runs and no sleep happens: the kernel query,
// the profile, the resolver, the setup tool's session and queue, the start
// command, the status poll and the sleeps answer as the input says. The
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
#include "services/services.h"
#include "fuzz/start_block.h"

namespace {

std::string scratch, configDir, profilePath;

struct Script {
    // kernel query
    uint32_t servicesRc = 0;
    char defCfg[8], actCfg[8];
    // profile
    bool noProfile = false;
    std::string profile;
    // resolver
    bool hostFails = false, resolveFails = false;
    uint32_t localAddr = 0;
    // setup tool
    int createQueueRc = 0, startSessionRc = 0, readQueueRc = 0;
    uint8_t noticeKind = 0; // 0 good, 1 null, 2 short, 3 foreign session
    uint16_t setupRc = 0;
    // status poll: one entry per query, then the last one repeats
    std::vector<std::pair<uint32_t, uint32_t>> polls; // rc, status
};
Script script;

struct Seen {
    int queuesOpen = 0, queuesCreated = 0, elementsOut = 0;
    int detached = 0, sessions = 0, polls = 0, otherPrograms = 0;
    uint64_t sleptMs = 0;
    int sleeps = 0;
    bool badSleep = false;
};
Seen seen;

uint32_t FakeQueryServices(void *, uint32_t service, uint32_t level, QVKKERNELQSERV *rec,
                           uint32_t *count) {
    FUZZ_CHECK(service == 9 && level == 0 && count && *count == 1);
    memcpy(rec->DefCfgName, script.defCfg, 8);
    memcpy(rec->ActCfgName, script.actCfg, 8);
    return script.servicesRc;
}

uint32_t FakeQueryStatus(void *, uint32_t selector, uint32_t *status, char *name) {
    FUZZ_CHECK(selector == 2 && status && *status == 0 && name);
    size_t i = (size_t)seen.polls++;
    if (script.polls.empty()) {
        *status = 2;
        return 0;
    }
    const auto &p = script.polls[i < script.polls.size() ? i : script.polls.size() - 1];
    *status = p.second;
    return p.first;
}

int FakeFindOnPath(void *, const char *env, const char *file, char *path, size_t size) {
    FUZZ_CHECK(strcmp(env, "DPATH") == 0 && strcmp(file, "QV.INI") == 0);
    if (script.noProfile) return 1;
    FUZZ_CHECK(profilePath.size() < size);
    memcpy(path, profilePath.c_str(), profilePath.size() + 1);
    return 0;
}

int FakeReadWholeFile(void *, const char *path, size_t maxSize, char **data, size_t *size) {
    // Beside the profile, the start reads the stop notice: there is none.
    std::string notice = profilePath.substr(0, profilePath.rfind('/') + 1) + "ZEPH.STOP";
    if (notice == path) return 1;
    FUZZ_CHECK(profilePath == path);
    if (script.profile.size() > maxSize) return 1;
    char *buf = (char *)calloc(script.profile.size() + 1, 1);
    memcpy(buf, script.profile.data(), script.profile.size());
    *data = buf;
    *size = script.profile.size();
    return 0;
}

int FakeHostName(void *, char *name, size_t size) {
    if (script.hostFails) return 1;
    snprintf(name, size, "ws-fuzz");
    return 0;
}

int FakeResolve(void *, const char *name, uint32_t *addrs, size_t max, size_t *count) {
    FUZZ_CHECK(strcmp(name, "ws-fuzz") == 0 && max > 0);
    if (script.resolveFails) return 1;
    addrs[0] = script.localAddr;
    *count = 1;
    return 0;
}

int FakeCreateQueue(void *, const char *name, uint32_t flags, uintptr_t *queue) {
    FUZZ_CHECK(strcmp(name, "\\QUEUES\\MORVA.QUE") == 0 && flags == 0);
    FUZZ_CHECK(seen.queuesOpen == 0);
    if (script.createQueueRc != 0) return script.createQueueRc;
    seen.queuesOpen++;
    seen.queuesCreated++;
    *queue = 0x51;
    return 0;
}

int FakeCloseQueue(void *, uintptr_t queue) {
    FUZZ_CHECK(queue == 0x51 && seen.queuesOpen == 1);
    seen.queuesOpen--;
    return 0;
}

int FakeStartSession(void *, const char *program, char *const argv[], const char *termQueue,
                     uint32_t *sid, uint32_t *pid) {
    seen.sessions++;
    FUZZ_CHECK(strcmp(program, "QVSETUP.EXE") == 0 && seen.queuesOpen == 1);
    FUZZ_CHECK(strcmp(termQueue, "\\QUEUES\\MORVA.QUE") == 0);
    FUZZ_CHECK(argv[0] && argv[1] && strcmp(argv[1], "/R") == 0);
    FUZZ_CHECK(argv[2] && std::string(argv[2]) == configDir + "/ZEPH.RSP");
    FUZZ_CHECK(argv[3] && strcmp(argv[3], "/Q") == 0 && argv[4] == nullptr);
    *sid = 7;
    *pid = 4242;
    return script.startSessionRc;
}

int FakeEndSession(void *, uint32_t sid) {
    FUZZ_CHECK(sid == 7);
    return 0;
}

int FakeReadQueue(void *, uintptr_t queue, uint32_t, void **data, uint32_t *length,
                  SVC_PROGRAM_END *) {
    FUZZ_CHECK(queue == 0x51);
    if (script.readQueueRc != 0) return script.readQueueRc;
    QUEUEDATA notice = {7, script.setupRc};
    if (script.noticeKind == 1) {
        *data = nullptr;
        *length = 4;
        return 0;
    }
    if (script.noticeKind == 3) notice.sid = 8;
    void *p = malloc(sizeof notice);
    memcpy(p, &notice, sizeof notice);
    seen.elementsOut++;
    *data = p;
    *length = script.noticeKind == 2 ? 3 : 4;
    return 0;
}

void FakeReleaseElement(void *, void *data) {
    FUZZ_CHECK(seen.elementsOut == 1);
    seen.elementsOut--;
    free(data);
}

int FakeStartDetached(void *, const char *program, char *const argv[]) {
    seen.detached++;
    FUZZ_CHECK(strcmp(program, "QVSTART") == 0);
    FUZZ_CHECK(argv[0] && argv[1] && argv[2] == nullptr);
    FUZZ_CHECK(std::string(argv[1]) == configDir + "/ZEPH.RSP");
    return 0;
}

int FakeRunProgram(void *, const char *, char *const[], uint32_t, SVC_PROGRAM_END *) {
    seen.otherPrograms++;
    return 0;
}

void FakeSleep(void *, uint32_t ms) {
    if (ms != 5000 && ms != 10000) seen.badSleep = true;
    seen.sleeps++;
    seen.sleptMs += ms;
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
    services.query_services = FakeQueryServices;
    services.query_status = FakeQueryStatus;
    services.find_on_path = FakeFindOnPath;
    services.read_whole_file = FakeReadWholeFile;
    services.get_host_name = FakeHostName;
    services.resolve_ipv4 = FakeResolve;
    services.create_queue = FakeCreateQueue;
    services.close_queue = FakeCloseQueue;
    services.start_session = FakeStartSession;
    services.end_session = FakeEndSession;
    services.read_queue = FakeReadQueue;
    services.release_element = FakeReleaseElement;
    services.start_detached = FakeStartDetached;
    services.run_program = FakeRunProgram;
    services.sleep_ms = FakeSleep;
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
    script = Script{};
    seen = Seen{};
    script.servicesRc = (flags & 0x07) == 0x07 ? in.U32() : 0;
    TakeConfigName(in, script.defCfg);
    TakeConfigName(in, script.actCfg);
    script.noProfile = (flags & 0x18) == 0x18;
    if (flags & 0x20) {
        size_t len = in.Byte();
        for (size_t i = 0; i < len; ++i)
            script.profile += (char)in.Byte();
    } else {
        script.profile = "QVCONFIGPATH=" + configDir + "\r\n";
    }
    script.hostFails = (flags & 0xC0) == 0xC0;
    script.resolveFails = (flags & 0xC0) == 0x80;
    script.localAddr = in.U32();
    uint8_t setup = in.Byte();
    script.createQueueRc = (setup & 0x03) == 0x03 ? 1 : 0;
    uint8_t start = (setup >> 2) & 0x03;
    script.startSessionRc = start == 3 ? 3 : (start == 2 ? SVC_SESSION_STARTED_BACKGROUND : 0);
    script.readQueueRc = (setup & 0x10) ? 5 : 0;
    script.noticeKind = (setup >> 5) & 0x03;
    static const uint16_t setupRcs[] = {0, 4, 65108, 2, 1, 12};
    script.setupRc = setupRcs[in.Byte() % 6];
    size_t polls = in.Byte() % 8;
    for (size_t i = 0; i < polls; ++i) {
        static const uint32_t rcs[] = {0, 0, 0, 37, 40, 1};
        uint8_t b = in.Byte();
        script.polls.push_back({rcs[b % 6], (uint32_t)(b >> 4) % 4});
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

    if (getenv("ZEPH_FUZZ_TRACE"))
        fprintf(stderr, "codes %04x %08x: queues %d sessions %d started %d polls %d slept %llu\n",
                block.primary_rc, block.secondary_rc, seen.queuesCreated, seen.sessions,
                seen.detached, seen.polls, (unsigned long long)seen.sleptMs);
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
    FUZZ_CHECK(seen.queuesOpen == 0 && seen.elementsOut == 0);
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
    if (TrimmedLength(script.actCfg) > 0) {
        FUZZ_CHECK(seen.queuesCreated == 0 && seen.sessions == 0 && seen.detached == 0);
        FUZZ_CHECK(FuzzListDir(configDir.c_str()) ==
                   (std::vector<std::string>{"ACTIVE.RSP", "DEFAULT.RSP"}));
    }
    // The node is started only after the setup tool succeeded.
    if (seen.detached > 0) {
        FUZZ_CHECK(seen.detached == 1 && script.noticeKind == 0);
        FUZZ_CHECK(script.setupRc == 0 || script.setupRc == 4 || script.setupRc == 65108);
    }

    if (seen.detached == 0) FUZZ_CHECK(seen.sleeps == 0);
    if (block.primary_rc == PRC_OK && block.secondary_rc == 0 && seen.detached == 1) {
        FUZZ_CHECK(seen.queuesCreated == 1 && seen.sessions == 1);
        FUZZ_CHECK(seen.sleptMs == 5000u + 5000u * (uint64_t)(seen.polls - 1) + 10000u);
    }

    static const char *const keep[] = {nullptr};
    FuzzClearDir(configDir.c_str(), keep);
    return 0;
}
