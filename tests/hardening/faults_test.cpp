// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Faults in the file operations of a rewrite, injected through the services
// record into START_ZEPH's start branch (fake node, nothing run, no sleep):
// each operation of the rewrite fails in turn (opening the input or the
// temporary file, reading a line, a read that gives nothing yet sets neither
// the end nor the error indicator, writing a copied, a replaced or an added
// line, the flush to disk, the close of the temporary file, the rename over
// ZEPH.RSP). Each time the
// verb reports PRC_ZEPH_FAILURE/SRC_CONFIG_FAILED, does not go on to the
// setup tool, reads no further after a failed read, leaves the
// configuration directory holding what it held before, byte for byte (the
// earlier ZEPH.RSP, no temporary file), and leaks no descriptor; and the
// next START_ZEPH without a fault succeeds.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <ostream>
#include <string>

#include "tests/hardening/hardening_support.h"
#include "tests/support/fake_node.h"
#include "tests/support/fake_node_home.h"
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

enum FaultOp { OPEN_INPUT, CREATE_TEMP, READ_LINE, WRITE_TEXT, FLUSH, CLOSE_TEMP, RENAME };

struct Fault {
    const char *name;
    FaultOp op;
    int nth; // which call of the operation fails, from 1; -1: the last; 0: none
    // A failed read sets no indicator: the stream reports neither its end
    // nor an error, and the parse must stop all the same.
    bool silent = false;
};

// Test names and messages show the fault by its name.
void PrintTo(const Fault &f, std::ostream *os) {
    *os << f.name;
}

// What the fakes count and which call they fail.
struct Injector {
    Fault fault = {"none", OPEN_INPUT, 0};
    int calls[RENAME + 1] = {};
    FILE *temp = nullptr;
    FILE *failedStream = nullptr;
    int lastCallOf[RENAME + 1] = {};
};
Injector inj;

bool Fails(FaultOp op) {
    int n = ++inj.calls[op];
    if (inj.fault.op != op || inj.fault.nth == 0) return false;
    int target = inj.fault.nth > 0 ? inj.fault.nth : inj.lastCallOf[op];
    return n == target;
}

FILE *FakeOpenRead(void *, const char *path) {
    if (Fails(OPEN_INPUT)) return nullptr;
    return PosixOpenRead(path);
}

FILE *FakeCreateTemp(void *, const char *dir, const char *prefix, uint32_t mode, char *path,
                     size_t size) {
    if (Fails(CREATE_TEMP)) return nullptr;
    inj.temp = PosixCreateTemp(dir, prefix, mode, path, size);
    return inj.temp;
}

const char *FakeReadLine(void *, FILE *f, size_t maxLength, size_t *length) {
    if (Fails(READ_LINE)) {
        inj.failedStream = f;
        return nullptr;
    }
    return PosixReadLineInPlace(f, maxLength, length);
}

int FakeStreamError(void *, FILE *f) {
    if (f != nullptr && f == inj.failedStream) return inj.fault.silent ? 0 : 1;
    return PosixStreamError(f);
}

int FakeStreamEof(void *, FILE *f) {
    if (f != nullptr && f == inj.failedStream) return 0;
    return PosixStreamEof(f);
}

int FakeWriteText(void *, const char *text, size_t length, FILE *f) {
    if (Fails(WRITE_TEXT)) return -1;
    return PosixWriteLine(text, length, f);
}

int FakeFlush(void *, FILE *f) {
    if (Fails(FLUSH)) return -1;
    return PosixFlushToDisk(f);
}

// A failing close still releases the stream, as fclose does.
int FakeClose(void *, FILE *f) {
    bool isTemp = f == inj.temp;
    if (f == inj.failedStream) inj.failedStream = nullptr;
    int rc = PosixCloseStream(f);
    if (isTemp) {
        inj.temp = nullptr;
        if (Fails(CLOSE_TEMP)) return -1;
    }
    return rc;
}

int FakeReplace(void *, const char *src, const char *dst) {
    if (Fails(RENAME)) return -1;
    return PosixReplaceFile(src, dst);
}

// The node and the setup tool: the node runs no configuration, the tool
// succeeds, the node comes up at once, and no one sleeps.
zephtest::NodeWorld node;

// The default configuration: copied, replaced in places, KORVEL appended.
const char baseRsp[] = "* base configuration\r\n"
                       "LOCAL_CP=(\r\n"
                       "  NAME=NETA.OLD\r\n"
                       "  CP_ALIAS=OLD\r\n"
                       ")\r\n"
                       "SNA_DEFAULTS=(\r\n"
                       "  DEFAULT_ROUTING_PREFERENCE=2\r\n"
                       ")\r\n"
                       "DLC=(\r\n"
                       "  TYPE=LAN\r\n"
                       ")\r\n";

// Every name in dir and its bytes.
std::map<std::string, std::string> ContentOf(const std::string &dir) {
    std::map<std::string, std::string> content;
    for (const std::string &name : ListDir(dir))
        content[name] = ReadFile(dir + "/" + name);
    return content;
}

class Faults : public ::testing::TestWithParam<Fault>, public zephtest::FakeNodeHome {
  protected:
    ScopedServices svc;

    void SetUp() override {
        inj = Injector{};
        node = zephtest::NodeWorld{};
        node.defCfg = "BASE";
        OpenHome("hardening-faults");
        if (HasFatalFailure()) return;
        WriteRspText("BASE", baseRsp);
        ZEPH_SERVICES &r = svc.record;
        zephtest::FakeTheNode(r, node);
        r.open_read = FakeOpenRead;
        r.create_temp = FakeCreateTemp;
        r.read_line = FakeReadLine;
        r.stream_error = FakeStreamError;
        r.stream_eof = FakeStreamEof;
        r.write_line = FakeWriteText;
        r.flush_to_disk = FakeFlush;
        r.close_stream = FakeClose;
        r.replace_file = FakeReplace;
        svc.Install();
    }

    // START_ZEPH under the current fault, with fresh call counts.
    START_ZEPH Start(const std::string &alias) {
        START_ZEPH b = StartBlock("NETA.CP1", alias, "sna.invalid");
        memset(inj.calls, 0, sizeof inj.calls);
        inj.temp = inj.failedStream = nullptr;
        node.queuesCreated = 0;
        ZEPHAPI(&b);
        return b;
    }
};

TEST_P(Faults, FailedRewriteReportsAndLeavesTheDirectoryAsItWas) {
    // A first rewrite without a fault puts an earlier ZEPH.RSP in place and
    // counts each operation's calls, so that "the last call" can be hit.
    inj.fault = Fault{"none", OPEN_INPUT, 0};
    START_ZEPH first = Start("FIRST");
    ASSERT_EQ(first.primary_rc, PRC_OK);
    ASSERT_EQ(first.secondary_rc, 0u);
    memcpy(inj.lastCallOf, inj.calls, sizeof inj.calls);
    bool ok = false;
    const std::string earlier = ReadFile(cfgDir + "/ZEPH.RSP", &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(earlier.find("CP_ALIAS = FIRST"), std::string::npos) << earlier;

    const Fault fault = GetParam();
    const int target = fault.nth > 0 ? fault.nth : inj.lastCallOf[fault.op];
    ASSERT_GT(target, 0);
    inj.fault = fault;
    int fds = CountOpenFds();
    const std::map<std::string, std::string> before = ContentOf(cfgDir);
    START_ZEPH failed = Start("SECOND");
    EXPECT_EQ(failed.primary_rc, PRC_ZEPH_FAILURE) << fault.name;
    EXPECT_EQ(failed.secondary_rc, SRC_CONFIG_FAILED) << fault.name;
    EXPECT_EQ(node.queuesCreated, 0) << "the setup tool ran after a failed rewrite";
    if (fault.op == READ_LINE) {
        EXPECT_EQ(inj.calls[READ_LINE], target) << "the parse read on after a failed read";
    }
    EXPECT_EQ(CountOpenFds(), fds) << "a descriptor leaked when " << fault.name;
    EXPECT_EQ(ReadFile(cfgDir + "/ZEPH.RSP"), earlier) << fault.name;
    EXPECT_TRUE(ContentOf(cfgDir) == before) << "the directory changed when " << fault.name;

    // Nothing is wedged: the next START_ZEPH writes the new file.
    inj.fault = Fault{"none", OPEN_INPUT, 0};
    START_ZEPH again = Start("THIRD");
    EXPECT_EQ(again.primary_rc, PRC_OK);
    EXPECT_NE(ReadFile(cfgDir + "/ZEPH.RSP").find("CP_ALIAS = THIRD"), std::string::npos);
}

const Fault faults[] = {
    {"open_input", OPEN_INPUT, 1},
    {"create_temp", CREATE_TEMP, 1},
    {"read_first_line", READ_LINE, 1},
    {"read_middle_line", READ_LINE, 5},
    {"read_without_indicator", READ_LINE, 5, true},
    {"write_first_line", WRITE_TEXT, 1},
    {"write_replaced_line", WRITE_TEXT, 3},
    {"write_copied_line", WRITE_TEXT, 10}, // inside a section the parse does not know
    {"write_last_added_line", WRITE_TEXT, -1},
    {"flush_to_disk", FLUSH, 1},
    {"close_temp", CLOSE_TEMP, 1},
    {"rename", RENAME, 1},
};

INSTANTIATE_TEST_SUITE_P(EachFileOperation, Faults, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<Fault> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
