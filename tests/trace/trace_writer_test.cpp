// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The trace's writer on its own: what a variable's value names, the time,
// the escaping of the two forms (exact JSON, nothing that can move a
// terminal or split a line), the cut of a line too long, and the real
// open of a trace file (created 0600, appended, never a link or a FIFO).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "services/services.h"
#include "trace/trace.h"
#include "tests/support/test_files.h"

namespace {

TEST(TraceTarget, ValuesAsGitReadsThem) {
    struct Row {
        const char *value;
        TRACE_TARGET_KIND kind;
        int fd;
    } rows[] = {
        {nullptr, TRACE_TARGET_OFF, -1},
        {"", TRACE_TARGET_OFF, -1},
        {"0", TRACE_TARGET_OFF, -1},
        {"false", TRACE_TARGET_OFF, -1},
        {"1", TRACE_TARGET_FD, 2},
        {"2", TRACE_TARGET_FD, 2},
        {"true", TRACE_TARGET_FD, 2},
        {"3", TRACE_TARGET_FD, 3},
        {"9", TRACE_TARGET_FD, 9},
        {"10", TRACE_TARGET_OFF, -1},
        {"-1", TRACE_TARGET_OFF, -1},
        {"TRUE", TRACE_TARGET_OFF, -1},
        {"yes", TRACE_TARGET_OFF, -1},
        {"trace.log", TRACE_TARGET_OFF, -1},
        {"./trace.log", TRACE_TARGET_OFF, -1},
        {"/tmp/t.log", TRACE_TARGET_PATH, -1},
        {" 1", TRACE_TARGET_OFF, -1},
    };
    for (const Row &r : rows) {
        int fd = 7;
        EXPECT_EQ(ParseTraceTarget(r.value, &fd), r.kind) << (r.value ? r.value : "(unset)");
        if (r.kind == TRACE_TARGET_FD) {
            EXPECT_EQ(fd, r.fd) << r.value;
        }
    }
}

// One pass for several names: each as getenv finds it, a name that is the
// start of another not confused with it.
TEST(TraceEnv, ReadsSeveralNamesAsGetenv) {
    setenv("ZEPH_TRACE_EVENT", "/tmp/e.json", 1);
    unsetenv("ZEPH_TRACE");
    setenv("ZEPH_TRACEX", "no", 1);
    const char *const names[] = {"ZEPH_TRACE", "ZEPH_TRACE_EVENT", "PATH"};
    const char *values[3] = {"stale", "stale", "stale"};
    PosixReadEnv(names, values, 3);
    EXPECT_EQ(values[0], nullptr);
    EXPECT_STREQ(values[1], "/tmp/e.json");
    EXPECT_EQ(values[2], getenv("PATH"));
    setenv("ZEPH_TRACE", "", 1);
    PosixReadEnv(names, values, 3);
    EXPECT_STREQ(values[0], "");
    unsetenv("ZEPH_TRACE");
    unsetenv("ZEPH_TRACE_EVENT");
    unsetenv("ZEPH_TRACEX");
}

TEST(TraceTime, Rfc3339WithMicroseconds) {
    char out[28];
    FormatTraceTime(0, out);
    EXPECT_STREQ(out, "1970-01-01T00:00:00.000000Z");
    FormatTraceTime(1798111234567890LL, out);
    EXPECT_STREQ(out, "2026-12-24T11:20:34.567890Z");
}

std::string Json(const TRACE_EVENT &ev, size_t size = TRACE_LINE_MAX) {
    std::string buf(size, '\0');
    size_t n = FormatTraceJson(buf.data(), size, "T", 7, "V", &ev);
    EXPECT_LT(n, size);
    return buf.substr(0, n);
}

std::string Text(const TRACE_EVENT &ev) {
    char buf[TRACE_LINE_MAX];
    size_t n = FormatTraceText(buf, sizeof buf, "T", 7, "V", &ev);
    return std::string(buf, n);
}

TEST(TraceFormat, JsonEscapingIsExact) {
    struct Row {
        std::string in, escaped;
    } rows[] = {
        {"plain", "plain"},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"tab\tnl\ncr\r", "tab\\tnl\\ncr\\r"},
        {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
        {"\xc2\x85 C1", "\\u0085 C1"}, // NEL: a control
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // A byte of no character: its lone surrogate, so its value survives.
        {"bad \xff end", "bad \\udcff end"},
        {"overlong \xc0\xaf", "overlong \\udcc0\\udcaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\udced\\udca0\\udc80"},
        {"cut \xe2\x82", "cut \\udce2\\udc82"},
    };
    for (const Row &r : rows) {
        TRACE_EVENT ev;
        TraceBegin(&ev, "e");
        TraceStr(&ev, "k", r.in.c_str());
        std::string line = Json(ev);
        EXPECT_EQ(line, "{\"time\":\"T\",\"pid\":7,\"verb\":\"V\",\"event\":\"e\",\"k\":\"" +
                            r.escaped + "\"}\n");
        // Always valid JSON, one line. (nlohmann refuses a lone surrogate,
        // which the grammar allows: looked at with U+FFFD in its place.)
        std::string strict = line;
        for (size_t at; (at = strict.find("\\udc")) != std::string::npos;)
            strict.replace(at, 6, "\\ufffd");
        EXPECT_TRUE(nlohmann::json::accept(strict)) << line;
        EXPECT_EQ(Text(ev), "T zeph[7] V e k=\"" + r.escaped + "\"\n");
    }
}

TEST(TraceFormat, NumbersMillisecondsAndArguments) {
    TRACE_EVENT ev;
    TraceBegin(&ev, "program");
    TraceInt(&ev, "exit_status", -3);
    TraceInt(&ev, "secondary_rc", 0x90000002u);
    const char *argv[] = {"QVSETUP.EXE", "/R", "/a b/\"q\".RSP", nullptr};
    TraceArgv(&ev, "argv", argv);
    ev.fields[ev.count++] = TRACE_FIELD{"ms", TRACE_MS, nullptr, 12345, nullptr};
    nlohmann::json j = nlohmann::json::parse(Json(ev));
    EXPECT_EQ(j["exit_status"], -3);
    EXPECT_EQ(j["secondary_rc"], 2415919106u);
    EXPECT_EQ(j["argv"], (nlohmann::json{"QVSETUP.EXE", "/R", "/a b/\"q\".RSP"}));
    EXPECT_DOUBLE_EQ(j["ms"].get<double>(), 12.345);
    EXPECT_EQ(Text(ev), "T zeph[7] V program exit_status=-3 secondary_rc=2415919106 "
                        "argv=[\"QVSETUP.EXE\",\"/R\",\"/a b/\\\"q\\\".RSP\"] ms=12.345\n");
}

// A block's codes: numbers in JSON, hex as the headers write them in the
// readable form.
TEST(TraceFormat, ReturnCodesInHexInTheReadableForm) {
    TRACE_EVENT ev;
    TraceBegin(&ev, "verb_end");
    TraceCodes(&ev, 0x0100, 0x10020000u);
    nlohmann::json j = nlohmann::json::parse(Json(ev));
    EXPECT_EQ(j["primary_rc"], 256);
    EXPECT_EQ(j["secondary_rc"], 268566528);
    EXPECT_EQ(Text(ev), "T zeph[7] V verb_end primary_rc=0x0100 secondary_rc=0x10020000\n");
}

// A value longer than its share ends after a whole character in "...";
// a line that cannot hold every field says "truncated". Never a cut
// inside a UTF-8 sequence or an escape, and still one valid object.
TEST(TraceFormat, LongValuesAndLinesAreCutVisibly) {
    std::string euros;
    for (int i = 0; i < 2000; ++i)
        euros += "\xe2\x82\xac";
    TRACE_EVENT ev;
    TraceBegin(&ev, "failure");
    TraceStr(&ev, "message", euros.c_str());
    std::string line = Json(ev);
    nlohmann::json j = nlohmann::json::parse(line);
    std::string m = j["message"];
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m.substr(m.size() - 3), "...");
    EXPECT_EQ((m.size() - 3) % 3, 0u) << "cut inside a character";
    EXPECT_LE(m.size(), (size_t)TRACE_VALUE_MAX + 3);
    EXPECT_EQ(j["truncated"], true);

    std::string quotes(3000, '"');
    TRACE_EVENT many;
    TraceBegin(&many, "failure");
    for (int i = 0; i < 6; ++i)
        TraceStr(&many, "file", quotes.c_str());
    line = Json(many);
    EXPECT_LE(line.size(), (size_t)TRACE_LINE_MAX - 1);
    j = nlohmann::json::parse(line);
    EXPECT_EQ(j["truncated"], true);

    // A small buffer still yields a whole object.
    TRACE_EVENT one;
    TraceBegin(&one, "verb_start");
    TraceStr(&one, "k", quotes.c_str());
    line = Json(one, 128);
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;

    // More fields than an event holds: the rest dropped, and said so.
    TRACE_EVENT full;
    TraceBegin(&full, "e");
    for (int i = 0; i < TRACE_FIELDS_MAX + 2; ++i)
        TraceInt(&full, "n", i);
    EXPECT_EQ(nlohmann::json::parse(Json(full))["truncated"], true);
}

class TraceFile : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override { dir = zephtest::MakeTempDir("trace"); }
    void TearDown() override { zephtest::RemoveTree(dir); }
};

TEST_F(TraceFile, CreatedWithMode0600AndAppended) {
    std::string path = dir + "/t.json";
    mode_t old = umask(0);
    int fd = PosixOpenAppend(path.c_str());
    umask(old);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PosixWriteFd(fd, "a\n", 2), 2);
    PosixCloseFd(fd);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(fcntl(fd, F_GETFD), 0); // closed
    fd = PosixOpenAppend(path.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(PosixWriteFd(fd, "b\n", 2), 2);
    PosixCloseFd(fd);
    EXPECT_EQ(zephtest::ReadFile(path), "a\nb\n");
}

TEST_F(TraceFile, NeverThroughALinkNorIntoAFifoOrDirectory) {
    std::string target = dir + "/target";
    ASSERT_TRUE(zephtest::WriteFile(target, "keep\n"));
    std::string link = dir + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    errno = 0;
    EXPECT_EQ(PosixOpenAppend(link.c_str()), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(zephtest::ReadFile(target), "keep\n");

    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PosixOpenAppend(fifo.c_str()), -1); // and did not block: no reader
    EXPECT_EQ(PosixOpenAppend(dir.c_str()), -1);
    EXPECT_EQ(PosixOpenAppend((dir + "/none/t.json").c_str()), -1);
}

} // namespace
