// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verbs' trace: for every way a verb fails, exactly one "failure" event
// that names what the caller has to look at (the file and line, the
// program and its status, the field, the host), and a "verb_end" with the
// block's codes. The trace is captured through the services record: the
// variables' values come from the fake environment, the lines from the
// fake write, so each line is checked as the one write it was.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "base/block_fields.h"
#include "trace/trace.h"
#include "tests/support/launch_support.h"
#include "tests/verbs/start_fixture.h"

using namespace starttest;
using nlohmann::json;

namespace {

// FakeOpenAppend hands this number out, and the write and close fakes check that it comes back.
// Nothing is opened under it, so a trace line sent to a different descriptor shows up as a failed
// expectation.
const int sinkFd = 42;

// Plays both the environment and the trace target for the TraceTest fixture. An empty value string
// stands for an unset variable, and each write keeps its own element in writes, so the tests can
// tell one write from two.
struct TraceSink {
    std::string eventValue; // ZEPH_TRACE_EVENT as the fake environment has it
    std::string textValue;  // ZEPH_TRACE
    std::vector<std::string> writes;
    int opens = 0, closes = 0;
};
TraceSink sink;

// Other names fall through to the real environment, so a setenv or unsetenv in a test still shows
// through this fake. An empty value comes back as nullptr, so "set but empty" cannot be expressed
// here; OffWritesNothingAnywhere covers that with the real environment. The pointers returned
// point into sink and last until its strings change.
const char *FakeGetEnv(const char *name) {
    if (strcmp(name, ZEPH_TRACE_EVENT_VAR) == 0)
        return sink.eventValue.empty() ? nullptr : sink.eventValue.c_str();
    if (strcmp(name, ZEPH_TRACE_TEXT_VAR) == 0)
        return sink.textValue.empty() ? nullptr : sink.textValue.c_str();
    return getenv(name);
}

void FakeReadEnv(void *, const char *const *names, const char **values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        values[i] = FakeGetEnv(names[i]);
}

// Ignores the path and counts the call. TraceCauses expects a count of one for a whole verb,
// however many events the verb writes.
int FakeOpenAppend(void *, const char *) {
    sink.opens++;
    return sinkFd;
}

// Keeps the bytes of each call apart instead of joining them, which is what lets Events check that
// a line was one write. It reports the full size as written, so a short write is not played here.
long FakeWrite(void *, int fd, const void *data, size_t size) {
    EXPECT_EQ(fd, sinkFd);
    sink.writes.emplace_back((const char *)data, size);
    return (long)size;
}

void FakeClose(void *, int fd) {
    EXPECT_EQ(fd, sinkFd);
    sink.closes++;
}

// A newline at the end whose position is also that of the first newline means exactly one line in
// the write. json::parse throws on text that is not JSON, which fails the test as well.
std::vector<json> Events() {
    std::vector<json> events;
    for (const std::string &w : sink.writes) {
        EXPECT_EQ(w.back(), '\n');
        EXPECT_EQ(w.find('\n'), w.size() - 1) << "one line per write: " << w;
        events.push_back(json::parse(w));
    }
    return events;
}

// Keeps the order of the events. The const operator[] needs the key to be there, so each event
// passed in must have an "event" member.
std::vector<json> EventsNamed(const std::vector<json> &events, const std::string &name) {
    std::vector<json> out;
    for (const json &e : events)
        if (e["event"] == name) out.push_back(e);
    return out;
}

// What a failure event must say beyond its message: each key with its
// value, or with "*" when only its presence is checked.
using Expect = std::map<std::string, std::string>;

// One row of the table below. arrange runs just before the verb and changes the globals, the
// fakes' state or the fixture's files; the rest is what the block and the single failure event
// must then show. A null messageHas leaves the message's wording unchecked.
struct Cause {
    const char *name;
    std::function<void(class TraceTest *)> arrange;
    uint16_t primary;
    uint32_t secondary;
    Expect fields;
    const char *messageHas; // a word of the message
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const Cause &c, std::ostream *os) {
    *os << c.name;
}

// A default configuration the rewrite takes.
const std::vector<std::string> defaultCfg = {
    "QVUSERCFG = OLD",
    "LOCAL_CP = (",
    "      NAME = NETX.OLDCP",
    ")",
};

// Service faults, each set by a cause and read by its fake.
struct Faults {
    // In the errno fields zero means no fault, and the fake passes the call on to the real Posix
    // function. Any other value is put in errno and the call fails, so a row can expect that same
    // number in the event's "errno" field.
    int readProfileErrno = 0;
    bool pathTooLong = false;
    int createTempErrno = 0;
    int writeErrno = 0;
    int flushErrno = 0;
    int replaceErrno = 0;
    int sessionRc = 0;
    // The primary code the fake node answers with. Zero is success, with a secondary code of zero
    // too; any other value comes with the secondary code 0x00030001.
    uint16_t appcPrimary = 0;
    bool loopbackOnly = false;
};
Faults faults;

// Sets errno right before failing, as a system call would. With EIO here, the ProfileUnreadable
// row expects the failure event to carry EIO's number and an "error" text.
int FakeReadWholeFile(void *, const char *path, size_t max, char **data, size_t *size) {
    if (faults.readProfileErrno) {
        errno = faults.readProfileErrno;
        return -1;
    }
    return PosixReadWholeFile(path, max, data, size);
}
int FakeFindOnPath(void *, const char *var, const char *file, char *path, size_t size) {
    if (faults.pathTooLong) return SVC_PATH_TOO_LONG;
    return PosixFindOnPath(var, file, path, size);
}
FILE *FakeCreateTemp(void *, const char *dir, const char *prefix, uint32_t mode, char *path,
                     size_t size) {
    if (faults.createTempErrno) {
        errno = faults.createTempErrno;
        return nullptr;
    }
    return PosixCreateTemp(dir, prefix, mode, path, size);
}
int FakeWriteLine(void *, const char *text, size_t length, FILE *f) {
    if (faults.writeErrno) {
        errno = faults.writeErrno;
        return -1;
    }
    return PosixWriteLine(text, length, f);
}
int FakeFlush(void *, FILE *f) {
    if (faults.flushErrno) {
        errno = faults.flushErrno;
        return -1;
    }
    return PosixFlushToDisk(f);
}
int FakeReplace(void *, const char *src, const char *dst) {
    if (faults.replaceErrno) {
        errno = faults.replaceErrno;
        return -1;
    }
    return PosixReplaceFile(src, dst);
}
// With appcPrimary at 3 the node's block gets 3 and 0x00030001, and the NodeRefusesLu row expects
// the verb to hand the same pair back to its caller.
void FakeAppc(void *, void *vcb) {
    SetReturnCodes(vcb, faults.appcPrimary, faults.appcPrimary ? 0x00030001u : 0u);
}
// A lookup that failed for a local reason, not because the name is unknown. The row using it
// expects "could not be looked up" and errno 24, which is EMFILE on Linux, where an unknown host
// gives "does not resolve".
int FakeResolveOutOfDescriptors(void *, const char *, uint32_t *, size_t, size_t *count) {
    *count = 0;
    errno = EMFILE;
    return 1;
}
int FakeResolveLoopback(void *, const char *, uint32_t *addrs, size_t, size_t *count) {
    addrs[0] = Ip("127.0.1.1");
    *count = 1;
    return 0;
}

class TraceTest : public StartTest {
  public:
    void SetUp() override {
        // The base set-up goes first, because the lines below replace entries of the services
        // record and need its directories. Every later change of the record in this fixture and in
        // the table is followed by Install again.
        StartTest::SetUp();
        // sink and faults are globals that outlive a test, so they start afresh here; otherwise
        // one case's fault or writes would leak into the next.
        sink = TraceSink{};
        // Only the event variable gets a value. The text form stays unset, so every write that
        // reaches the sink should be JSON, as Events requires.
        sink.eventValue = "/trace/events.json";
        faults = Faults{};
        svc.record.read_env = FakeReadEnv;
        svc.record.open_append = FakeOpenAppend;
        svc.record.write_fd = FakeWrite;
        svc.record.close_fd = FakeClose;
        svc.record.read_whole_file = FakeReadWholeFile;
        svc.record.find_on_path = FakeFindOnPath;
        svc.record.create_temp = FakeCreateTemp;
        svc.record.write_line = FakeWriteLine;
        svc.record.flush_to_disk = FakeFlush;
        svc.record.replace_file = FakeReplace;
        svc.record.appc = FakeAppc;
        svc.Install();
        WriteRsp("DEFAULT", defaultCfg);
    }
    void UseLoopbackResolver() {
        svc.record.resolve_ipv4 = FakeResolveLoopback;
        svc.Install();
    }
    void UseFakeLock() {
        svc.record.lock_directory = FakeLockDirectory;
        svc.record.unlock_directory = FakeUnlockDirectory;
        svc.Install();
    }
    // Writes the text byte for byte, so a row chooses its own line ends, or leaves them out. The
    // ASSERT returns from this helper only; the test goes on after a failed write.
    void WriteRawRsp(const std::string &name, const std::string &text) {
        ASSERT_TRUE(launchtest::WriteFile(cfgDir + "/" + name + ".RSP", text));
    }
    void WriteProfile(const std::string &text) {
        ASSERT_TRUE(launchtest::WriteFile(dir + "/QV.INI", text));
    }
};

// Which verb a cause runs, and with what block.
enum VerbKind { START, LOCAL_LU, PARTNER_LU };
// These globals are the input of RunVerb and are not part of the fixture. The TraceCauses test
// puts them back to good values before each arrange, so a new one added here has to be reset there
// too.
VerbKind verbOf = START;
std::string startName = "NETA.CP1";
std::string luName = "LU1";
bool asciiName = false; // lu_name written in ASCII, a C caller's mistake
std::string plu = "NETB.PLU1";
std::string partnerHost;
uint32_t partnerAddr = 0;

// Builds the block of the verb that verbOf names, calls ZEPHAPI and hands back the two return
// codes, so the test body can treat the three verbs alike. Any kind other than the first two is
// taken as PARTNER_LU.
void RunVerb(uint16_t *primary, uint32_t *secondary) {
    if (verbOf == START) {
        START_ZEPH b = StartTest::Request(startName);
        ZEPHAPI(&b);
        *primary = b.primary_rc;
        *secondary = b.secondary_rc;
    } else if (verbOf == LOCAL_LU) {
        DEFINE_LOCAL_LU_ZEPH b;
        memset(&b, 0, sizeof b);
        b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
        if (asciiName)
            SetAscii(b.lu_name, sizeof b.lu_name, luName);
        else
            SetEbcdic(b.lu_name, sizeof b.lu_name, luName);
        b.ip_address_mask = Ip("255.255.255.0");
        ZEPHAPI(&b);
        *primary = b.primary_rc;
        *secondary = b.secondary_rc;
    } else {
        // The vector starts as zeros, so every field not set below is zero. It has room for
        // exactly the block and one overlay, so the overlay's offset must not be greater than the
        // size of DEFINE_PARTNER_LU.
        std::vector<unsigned char> buf(sizeof(DEFINE_PARTNER_LU) +
                                       sizeof(DEFINE_PARTNER_LU_ZEPH_OVERLAY));
        DEFINE_PARTNER_LU *b = (DEFINE_PARTNER_LU *)buf.data();
        b->opcode = OP_DEFINE_PARTNER_LU;
        SetEbcdic(b->fqplu_name, sizeof b->fqplu_name, plu);
        DEFINE_PARTNER_LU_ZEPH_OVERLAY overlay;
        memset(&overlay, 0, sizeof overlay);
        SetAscii(overlay.partner_hostname, sizeof overlay.partner_hostname, partnerHost);
        overlay.partner_ip_addr = partnerAddr;
        overlay.ip_address_mask = Ip("255.255.255.0");
        // The overlay is filled in a local of its own and copied in as bytes, so nothing depends
        // on that place in the buffer being aligned for the struct.
        memcpy(buf.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(0), &overlay, sizeof overlay);
        ZEPHAPI(b);
        *primary = b->primary_rc;
        *secondary = b->secondary_rc;
    }
}

std::string Long(size_t n) {
    return std::string(n, 'X');
}

// One row for each failure. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits. Rows that expect SRC_NO_IP_ADDRESS use a name ending in '*'.
// Number fields such as "line" or "errno" are written as text, because Matches compares text.
const Cause causes[] = {
    {"BadFqcpName",
     [](TraceTest *) { startName = "1NETA.CP1"; },
     PRC_PARAMETER_CHECK,
     SRC_BAD_FQCP_NAME,
     {{"field", "fqcp_name"}},
     "NETID.NAME"},
    {"BadLuName",
     [](TraceTest *) { verbOf = LOCAL_LU, luName = "*LU"; },
     PRC_PARAMETER_CHECK,
     SRC_BAD_LU_NAME,
     {{"field", "lu_name"}},
     "LU name"},
    {"BadFqpluName",
     [](TraceTest *) { verbOf = PARTNER_LU, plu = "NETB"; },
     PRC_PARAMETER_CHECK,
     SRC_BAD_FQPLU_NAME,
     {{"field", "fqplu_name"}},
     "partner LU name"},
    {"StartNoLocalHostName",
     [](TraceTest *) { startName = "NETA.CP*", world.hostNameRc = 1; },
     PRC_ZEPH_FAILURE,
     SRC_NO_IP_ADDRESS,
     {},
     "local host's name"},
    {"StartLoopbackOnly",
     [](TraceTest *t) {
         startName = "NETA.CP*";
         t->UseLoopbackResolver();
     },
     PRC_ZEPH_FAILURE,
     SRC_NO_IP_ADDRESS,
     {{"host", "ws-local"}},
     "loopback"},
    {"LocalLuNoLocalAddress",
     [](TraceTest *) { verbOf = LOCAL_LU, luName = "LU*", world.hostNameRc = 1; },
     PRC_ZEPH_FAILURE,
     SRC_NO_IP_ADDRESS,
     {},
     nullptr},
    {"PartnerHostDoesNotResolve",
     [](TraceTest *) { verbOf = PARTNER_LU, plu = "NETB.P*", partnerHost = "far.example"; },
     PRC_ZEPH_FAILURE,
     SRC_NO_IP_ADDRESS,
     {{"host", "far.example"}},
     "does not resolve"},
    {"PartnerNoHostNoAddress",
     [](TraceTest *) { verbOf = PARTNER_LU, plu = "NETB.P*"; },
     PRC_ZEPH_FAILURE,
     SRC_NO_IP_ADDRESS,
     {},
     "partner_ip_addr"},
    {"NodeRefusesLu",
     [](TraceTest *) { verbOf = LOCAL_LU, faults.appcPrimary = 3; },
     3,
     0x00030001u,
     {{"code", "QVN_SRC_NO_NODE_HOME"}},
     "QVN_SRC_NO_NODE_HOME"},
    {"LocalLuNameInAscii",
     [](TraceTest *) { verbOf = LOCAL_LU, asciiName = true; },
     PRC_PARAMETER_CHECK,
     SRC_BAD_LU_NAME,
     {{"field", "lu_name"}, {"hint", "*"}, {"as_ascii", "LU1     "}},
     "LU name"},
    {"LookupOutOfDescriptors",
     [](TraceTest *t) {
         verbOf = PARTNER_LU, plu = "NETB.P*", partnerHost = "far.example";
         t->svc.record.resolve_ipv4 = FakeResolveOutOfDescriptors;
         t->svc.Install();
     },
     PRC_ZEPH_FAILURE,
     SRC_NO_IP_ADDRESS,
     {{"host", "far.example"}, {"errno", "24"}},
     "could not be looked up"},
    {"KernelQueryFails",
     [](TraceTest *) { world.servicesRc = 2; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"rc", "2"}},
     "kernel query"},
    {"DpathUnset",
     [](TraceTest *) { unsetenv("DPATH"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {},
     "DPATH is not set"},
    {"NoProfileAlongDpath",
     [](TraceTest *t) { remove((t->dir + "/QV.INI").c_str()); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"dpath", "*"}},
     "QV.INI"},
    {"DpathEntryTooLong",
     [](TraceTest *) { faults.pathTooLong = true; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {},
     "too long"},
    {"ProfileUnreadable",
     [](TraceTest *) { faults.readProfileErrno = EIO; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*"}, {"errno", std::to_string(EIO)}, {"error", "*"}},
     "cannot be read"},
    {"NoConfigPathKey",
     [](TraceTest *t) { t->WriteProfile("[NODE]\r\nOTHER=1\r\n"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*"}},
     "QVCONFIGPATH"},
    {"ConfigPathValueTooLong",
     [](TraceTest *t) { t->WriteProfile("QVCONFIGPATH=/" + Long(300) + "\r\n"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*"}},
     "longer than"},
    {"LockNotHad",
     [](TraceTest *t) {
         t->UseFakeLock();
         world.lockRc = 3;
         errno = EWOULDBLOCK;
     },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*"}},
     "lock"},
    {"DirectoryReplacedUnderTheLock",
     [](TraceTest *t) {
         // The lock is taken as usual and the release returns 1, so this failure is reported when
         // the lock is given up. UseFakeLock would install its own unlock fake, so the two entries
         // are set by hand.
         t->svc.record.unlock_directory = [](void *, uintptr_t) { return 1; };
         t->svc.record.lock_directory = FakeLockDirectory;
         t->svc.Install();
     },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/cfg"}},
     "replaced"},
    {"ConfigPathJoinTooLong",
     [](TraceTest *t) {
         // The path is '/' and 255 letters, 256 bytes, so the value alone passes, but with
         // "/ZEPH.RSP" it comes to 265, over the 260 in the message. The row above uses 301 bytes,
         // where the value itself is too long. The lock is faked because no directory of that name
         // is made.
         t->UseFakeLock();
         t->WriteProfile("QVCONFIGPATH=/" + Long(255) + "\r\n");
     },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {},
     "longer than 260"},
    {"DefaultConfigMissing",
     [](TraceTest *) { world.defCfg = "NONE"; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/NONE.RSP"}, {"errno", std::to_string(ENOENT)}},
     "cannot be opened"},
    {"LastLineWithoutLineEnd",
     [](TraceTest *t) { t->WriteRawRsp("DEFAULT", "QVUSERCFG = OLD\r\nLOCAL_CP = ("); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/DEFAULT.RSP"}, {"line", "2"}},
     "no line end"},
    {"LineTooLong",
     [](TraceTest *t) { t->WriteRawRsp("DEFAULT", "A = 1\r\nB = " + Long(400) + "\r\n"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/DEFAULT.RSP"}, {"line", "2"}},
     "longer than 383"},
    {"NulInLine",
     [](TraceTest *t) {
         // The length is given because a string built from the bare literal would end at the NUL.
         // sizeof counts 18 bytes with the closing NUL, so 17 are written. The NUL stands in the
         // third line, after an empty one, so the row also checks that empty lines are counted.
         t->WriteRawRsp("DEFAULT", std::string("A = 1\r\n\r\nB = \0x\r\n",
                                               sizeof "A = 1\r\n\r\nB = \0x\r\n" - 1));
     },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"line", "3"}},
     "NUL"},
    {"CloseWithoutOpen",
     [](TraceTest *t) { t->WriteRawRsp("DEFAULT", "A = 1\r\n)\r\n"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/DEFAULT.RSP"}, {"line", "2"}},
     "')'"},
    {"SectionLeftOpen",
     [](TraceTest *t) { t->WriteRawRsp("DEFAULT", "X = (\r\nA = 1\r\n"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/DEFAULT.RSP"}, {"line", "2"}},
     "inside a section"},
    {"ReplacedValueOpensSection",
     [](TraceTest *t) { t->WriteRawRsp("DEFAULT", "QVUSERCFG = (\r\n)\r\n"); },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"line", "1"}},
     "opens a section"},
    {"TempFileNotCreated",
     [](TraceTest *) { faults.createTempErrno = EACCES; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/cfg"}, {"errno", std::to_string(EACCES)}},
     "created"},
    {"WriteFails",
     [](TraceTest *) { faults.writeErrno = ENOSPC; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/cfg/ZEPH*"}, {"errno", std::to_string(ENOSPC)}},
     "cannot be written"},
    {"FlushFails",
     [](TraceTest *) { faults.flushErrno = EIO; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/cfg/ZEPH*"}, {"errno", std::to_string(EIO)}},
     "flushed"},
    {"ReplaceFails",
     [](TraceTest *) { faults.replaceErrno = EXDEV; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/cfg/ZEPH.RSP"}, {"errno", std::to_string(EXDEV)}},
     "ZEPH.RSP"},
    {"SetupToolFails",
     [](TraceTest *) { world.setupRc = 12; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"program", "QVSETUP.EXE"}, {"exit_status", "12"}},
     "setup tool"},
    {"NodeStartCannotRun",
     [](TraceTest *) { world.startRc = -1; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"program", "QVSTART"}},
     "start program"},
    {"StatusQueryFails",
     [](TraceTest *) {
         world.statusReplies = {{5, 0}};
     },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {},
     "status query"},
    {"NeverActive",
     [](TraceTest *) {
         // Differs from the row above in the reply: {5, 0} there is expected to be reported as a
         // failed status query, {0, 1} here as a node that did not become active.
         world.statusReplies = {{0, 1}};
     },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {},
     "active"},
    {"RunningConfigMissing",
     [](TraceTest *) { world.actCfg = "GONE"; },
     PRC_ZEPH_FAILURE,
     SRC_CONFIG_FAILED,
     {{"file", "*/GONE.RSP"}},
     "opened"},
    {"RunningConfigWithoutKorvel",
     [](TraceTest *) { world.actCfg = "DEFAULT"; },
     PRC_ZEPH_FAILURE,
     SRC_NOT_CONFIGURED,
     {{"file", "*/DEFAULT.RSP"}},
     "KORVEL"},
};

// "*" alone: present; "*" first: ends with the rest; "*" last: begins
// with the rest; else equal.
bool Matches(const json &value, const std::string &want) {
    // A value that is not a string is compared in its JSON form, so the number 2 matches "2". That
    // loses the type, which is why the test checks separately that "line" is an integer. want must
    // not be empty, since front() is called on it.
    std::string got = value.is_string() ? value.get<std::string>() : value.dump();
    if (want == "*") return true;
    if (want.front() == '*' && want.back() == '*') {
        std::string mid = want.substr(1, want.size() - 2);
        return got.find(mid) != std::string::npos;
    }
    if (want.front() == '*')
        return got.size() >= want.size() - 1 &&
               got.compare(got.size() - (want.size() - 1), want.size() - 1, want, 1) == 0;
    return got == want;
}

class TraceCauses : public TraceTest, public ::testing::WithParamInterface<Cause> {};

TEST_P(TraceCauses, OneFailureNamingWhatToLookAt) {
    const Cause &c = GetParam();
    // The inputs are reset before arrange, not after the run, so a case does not depend on which
    // case ran before it or how that one ended.
    verbOf = START;
    startName = "NETA.CP1";
    luName = "LU1";
    asciiName = false;
    plu = "NETB.PLU1";
    partnerHost.clear();
    partnerAddr = 0;
    c.arrange(this);
    uint16_t primary = 0;
    uint32_t secondary = 0;
    RunVerb(&primary, &secondary);
    EXPECT_EQ(primary, c.primary);
    EXPECT_EQ(secondary, c.secondary);

    std::vector<json> events = Events();
    // verb_start, the failure and verb_end make three at the least; a verb that got further may
    // have more in between. This is an ASSERT because front() and back() below need events to be
    // there.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "verb_start");
    std::vector<json> failures = EventsNamed(events, "failure");
    ASSERT_EQ(failures.size(), 1u) << sink.writes.size();
    const json &f = failures[0];
    ASSERT_TRUE(f["message"].is_string());
    if (c.messageHas) {
        EXPECT_NE(f["message"].get<std::string>().find(c.messageHas), std::string::npos)
            << f.dump();
    }
    for (const auto &[key, want] : c.fields) {
        // The key's presence is an ASSERT because reading a missing key from a const json object
        // is not defined.
        ASSERT_TRUE(f.contains(key)) << key << " in " << f.dump();
        EXPECT_TRUE(Matches(f[key], want)) << key << " in " << f.dump();
    }
    if (f.contains("line")) {
        EXPECT_TRUE(f["line"].is_number_integer());
    }
    const json &end = events.back();
    EXPECT_EQ(end["event"], "verb_end");
    EXPECT_EQ(end["primary_rc"], primary);
    EXPECT_EQ(end["secondary_rc"], secondary);
    EXPECT_TRUE(end["ms"].is_number());
    // The pid and the verb must be on every event, not just the first, so that the lines of one
    // verb can be picked out of a file that several processes share.
    for (const json &e : events) {
        EXPECT_EQ(e["pid"], getpid());
        EXPECT_EQ(e["verb"], verbOf == START      ? "START_ZEPH"
                             : verbOf == LOCAL_LU ? "DEFINE_LOCAL_LU_ZEPH"
                                                  : "DEFINE_PARTNER_LU");
    }
    // The target is opened once for the whole verb and closed again, also when the verb fails.
    // More opens would mean one for each event; fewer closes would leak a descriptor in the
    // caller's process.
    EXPECT_EQ(sink.opens, 1);
    EXPECT_EQ(sink.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(Verbs, TraceCauses, ::testing::ValuesIn(causes),
                         [](const ::testing::TestParamInfo<Cause> &i) { return i.param.name; });

// Through the real environment and the real writer.
class TraceReal : public StartTest {
  public:
    int writes = 0;
    void SetUp() override {
        StartTest::SetUp();
        // Clears what the shell that runs the tests may have set, so a test without Set is truly
        // untraced. TearDown does the same, so later tests do not inherit a trace target.
        Unset();
        faults = Faults{};
        svc.record.appc = FakeAppc;
        svc.Install();
        WriteRsp("DEFAULT", defaultCfg);
    }
    void TearDown() override {
        Unset();
        unsetenv("ZEPH_KEY");
        StartTest::TearDown();
    }
    static void Unset() {
        unsetenv(ZEPH_TRACE_TEXT_VAR);
        unsetenv(ZEPH_TRACE_EVENT_VAR);
    }
    static void Set(const char *var, const std::string &value) { setenv(var, value.c_str(), 1); }
};

// What a run leaves: the block, ZEPH.RSP and the fakes' record of calls.
struct Outcome {
    // The block is kept as raw bytes, so the defaulted comparison covers all of it, return codes
    // included, along with the file's text and the order of the fakes' calls.
    std::string block, zephRsp;
    std::vector<std::string> events;
    bool operator==(const Outcome &) const = default;
};

// Empties the record of calls and removes ZEPH.RSP first, so nothing left by an earlier run can
// pass for this run's result. The tests use "DEFAULT" for a start that works and "NONE", which has
// no response file, for one that fails.
Outcome RunStart(TraceReal *t, const std::string &defCfg) {
    world.events.clear();
    world.defCfg = defCfg;
    remove((t->cfgDir + "/ZEPH.RSP").c_str());
    START_ZEPH b = StartTest::Request();
    ZEPHAPI(&b);
    return Outcome{std::string((const char *)&b, sizeof b), t->ReadRsp("ZEPH"), world.events};
}

DEFINE_LOCAL_LU_ZEPH LocalLu(const char *name) {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    SetEbcdic(b.lu_name, sizeof b.lu_name, name);
    return b;
}

TEST_F(TraceReal, OffWritesNothingAnywhere) {
    // Runs in an empty directory of its own, because "trace.json" taken as a relative path would
    // create a file there, and the check after the loop looks for it.
    std::string cwd = zephtest::MakeTempDir("cwd");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // A null entry leaves both variables unset. The others are near misses of an "on" value or a
    // target: words, a bare file name, a two-digit number. Each goes through a working start, a
    // failing start and a refused LU name, so the failure paths must be silent as well.
    const char *offValues[] = {nullptr, "", "0", "false", "yes", "trace.json", "10", "FALSE"};
    for (const char *value : offValues) {
        SCOPED_TRACE(value ? value : "(unset)");
        Unset();
        if (value) {
            Set(ZEPH_TRACE_TEXT_VAR, value);
            Set(ZEPH_TRACE_EVENT_VAR, value);
        }
        ::testing::internal::CaptureStderr();
        (void)RunStart(this, "DEFAULT");
        (void)RunStart(this, "NONE");
        DEFINE_LOCAL_LU_ZEPH lu = LocalLu("9BAD");
        ZEPHAPI(&lu);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_FALSE(launchtest::Exists(cwd + "/trace.json"));
    // Goes back before the directory is removed, so the process is not left in a working directory
    // that no longer exists.
    ASSERT_EQ(chdir(saved), 0);
    zephtest::RemoveTree(cwd);
}

// A target that cannot be opened or written: every result as untraced,
// byte for byte, on the start branch's success and on a failure.
TEST_F(TraceReal, UnwritableTargetChangesNothing) {
    // The two reference runs come before either variable is set. Each traced run below must equal
    // them, one for success and one for failure.
    Outcome plainOk = RunStart(this, "DEFAULT");
    Outcome plainFail = RunStart(this, "NONE");
    std::string link = dir + "/link";
    // The link points to a name that does not exist. Opening through it with creation allowed
    // would make "elsewhere", which the last check of this test rules out.
    ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), link.c_str()), 0);
    int readOnly = open((dir + "/QV.INI").c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // The targets name descriptors by digit, so the numbers have to be fixed: 8 is open but for
    // reading only, and 9 is closed just below, so a write fails on both, for different reasons.
    ASSERT_EQ(dup2(readOnly, 8), 8);
    close(readOnly);
    close(9);
    const std::string targets[] = {cfgDir, link, dir + "/no/such/dir/t.json", "9", "8"};
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        Set(ZEPH_TRACE_EVENT_VAR, target);
        Set(ZEPH_TRACE_TEXT_VAR, target);
        EXPECT_EQ(RunStart(this, "DEFAULT"), plainOk);
        EXPECT_EQ(RunStart(this, "NONE"), plainFail);
    }
    close(8);
    EXPECT_FALSE(launchtest::Exists(dir + "/elsewhere"));
}

// Neither the block's key, nor ZEPH_KEY, nor a response file's text ever
// reaches the trace, in either form, on success or failure.
TEST_F(TraceReal, NoKeyNorResponseFileText) {
    std::string events = dir + "/events.json", text = dir + "/trace.txt";
    Set(ZEPH_TRACE_EVENT_VAR, events);
    Set(ZEPH_TRACE_TEXT_VAR, text);
    setenv("ZEPH_KEY", "ENVKEY42", 1);
    START_ZEPH s = StartTest::Request();
    memcpy(s.key, "BLOCKKEY", 8);
    ZEPHAPI(&s);
    EXPECT_EQ(s.primary_rc, PRC_OK);
    // The node now reports DEFAULT as its running configuration, so the next start reads a
    // response file and fails on what it holds. That is the path on which its text could most
    // easily slip into a message.
    world.actCfg = "DEFAULT"; // a comparison that fails: no KORVEL
    START_ZEPH c = StartTest::Request();
    memcpy(c.key, "BLOCKKEY", 8);
    ZEPHAPI(&c);
    EXPECT_EQ(c.secondary_rc, SRC_NOT_CONFIGURED);
    DEFINE_LOCAL_LU_ZEPH lu = LocalLu("LU1");
    memcpy(lu.key, "BLOCKKEY", 8);
    ZEPHAPI(&lu);
    DEFINE_LOCAL_LU_ZEPH bad = LocalLu("9BAD");
    memcpy(bad.key, "BLOCKKEY", 8);
    ZEPHAPI(&bad);
    STOP_ZEPH stop;
    memset(&stop, 0, sizeof stop);
    stop.opcode = OP_STOP_ZEPH;
    memcpy(stop.key, "BLOCKKEY", 8);
    ZEPHAPI(&stop);

    for (const std::string &path : {events, text}) {
        std::string written = launchtest::Slurp(path);
        // Checked first, since an empty or missing trace would pass every search below without
        // proving anything.
        EXPECT_NE(written.find("verb_end"), std::string::npos) << path;
        // The first two are the keys set in the blocks and in the environment; the other three are
        // words of defaultCfg, which is what DEFAULT.RSP holds.
        for (const char *secret : {"BLOCKKEY", "ENVKEY42", "NETX", "OLDCP", "QVUSERCFG"})
            EXPECT_EQ(written.find(secret), std::string::npos) << secret << " in " << path;
    }
    // The two forms carry the same events, one line each.
    std::string j = launchtest::Slurp(events), t = launchtest::Slurp(text);
    EXPECT_EQ(std::count(j.begin(), j.end(), '\n'), std::count(t.begin(), t.end(), '\n'));
    struct stat st;
    ASSERT_EQ(stat(events.c_str(), &st), 0);
    // The trace file must be readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Several processes appending to one trace file: every line whole, each
// one JSON object, and every verb's three events there.
TEST_F(TraceReal, ProcessesAppendingToOneFileNeverMixLines) {
    std::string events = dir + "/events.json";
    Set(ZEPH_TRACE_EVENT_VAR, events);
    const int processes = 4, verbs = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        // The children inherit the variable, and each opens the file for itself when its verbs
        // run, so whole lines rest on how each line is appended and not on a lock or descriptor
        // shared between them.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < verbs; ++i) {
                DEFINE_LOCAL_LU_ZEPH lu = LocalLu("LU1");
                ZEPHAPI(&lu);
            }
            // _exit leaves without running exit handlers or flushing stdio buffers copied from the
            // parent, so a child neither goes on with the test program nor repeats its output.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string all = launchtest::Slurp(events);
    std::map<int, int> ends;
    size_t lines = 0, pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
        json e = json::parse(all.substr(pos, end - pos));
        if (e["event"] == "verb_end") ends[e["pid"].get<int>()]++;
        ++lines;
        pos = end + 1;
    }
    // 4 processes with 200 verbs of 3 events each make 2400 lines. The total catches lost lines,
    // and the count for each pid catches a loss in one process hidden by extra lines from another.
    EXPECT_EQ(lines, (size_t)(processes * verbs * 3));
    EXPECT_EQ(ends.size(), (size_t)processes);
    for (const auto &[pid, n] : ends)
        EXPECT_EQ(n, verbs) << pid;
}

// The program events of the start branch and of the stop, as the verb
// saw the programs run.
TEST_F(TraceReal, ProgramsAndBranch) {
    std::string events = dir + "/events.json";
    Set(ZEPH_TRACE_EVENT_VAR, events);
    START_ZEPH s = StartTest::Request();
    ZEPHAPI(&s);
    ASSERT_EQ(s.primary_rc, PRC_OK);
    std::vector<json> seen;
    std::string all = launchtest::Slurp(events);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        seen.push_back(json::parse(all.substr(pos, end - pos)));
        pos = end + 1;
    }
    std::vector<std::string> names;
    for (const json &e : seen)
        names.push_back(e["event"].get<std::string>() +
                        (e.contains("program") ? " " + e["program"].get<std::string>() : ""));
    // QVSETUP.EXE shows twice: the first event carries its arguments, the second its exit status
    // and time. QVSTART shows once. The checks below pick events by their place in this list, so a
    // change to the order has to be carried over to their indices.
    EXPECT_EQ(names, (std::vector<std::string>{"verb_start", "node_call", "branch",
                                               "program QVSETUP.EXE", "program QVSETUP.EXE",
                                               "program QVSTART", "node_call", "verb_end"}));
    EXPECT_EQ(seen[2]["branch"], "start");
    EXPECT_EQ(seen[3]["argv"], (json{"QVSETUP.EXE", "/R", cfgDir + "/ZEPH.RSP", "/Q"}));
    EXPECT_EQ(seen[4]["exit_status"], 0);
    EXPECT_TRUE(seen[4]["ms"].is_number());
    EXPECT_EQ(seen[1]["default_config"], "DEFAULT");
    // No configuration is active at the first query, and this is the case in which the verb takes
    // the "start" branch.
    EXPECT_EQ(seen[1]["active_config"], "");
}

} // namespace
