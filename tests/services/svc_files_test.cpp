// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The POSIX file services behind the response files: text streams that
// turn CR LF into '\n' and back, the temporary file created in one step,
// and the atomic replace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/config_test_util.h"
#include "services/services.h"

namespace {

using cfgtest::ReadFile;
using cfgtest::TempDir;
using cfgtest::WriteFile;

// Every line PosixReadLine returns for the file, with a buffer of `size`.
std::vector<std::string> ReadLines(const std::string &bytes, int size = 385) {
    TempDir dir;
    WriteFile(dir.File("in"), bytes);
    FILE *f = PosixOpenRead(dir.File("in").c_str());
    EXPECT_NE(f, nullptr);
    std::vector<std::string> lines;
    std::vector<char> buf(size);
    while (f && PosixReadLine(buf.data(), size, f))
        lines.push_back(buf.data());
    if (f) {
        EXPECT_TRUE(PosixStreamEof(f));
        EXPECT_FALSE(PosixStreamError(f));
        PosixCloseStream(f);
    }
    return lines;
}

TEST(TextStream, ReadingTurnsALineEndIntoOneLineFeed) {
    struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc", {"a\n", "b\n", "c"}},
        {"\r\n\n", {"\n", "\n"}},
        {"a\rb\r\n", {"a\rb\n"}}, // a lone CR is a character
        {"end\r", {"end\r"}},     // CR without LF is no line end
        {"x\r\r\n", {"x\r\n"}},
        {"", {}},
        // A NUL ends the text handed out; what follows it is read on.
        {std::string("ab\0cd\r\nef\r\n", 11), {"ab", "cd\n", "ef\n"}},
        {std::string("\0\n", 2), {"", "\n"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.bytes;
}

TEST(TextStream, LongestLineWithCrLfFitsTheLineBuffer) {
    std::string l383(383, 'x'), l382(382, 'y'), l384(384, 'z');
    // 383 characters and CR LF: the CR takes the last place; the LF is peeked.
    EXPECT_EQ(ReadLines(l383 + "\r\nnext\r\n"), (std::vector<std::string>{l383 + "\n", "next\n"}));
    EXPECT_EQ(ReadLines(l382 + "\r\n"), (std::vector<std::string>{l382 + "\n"}));
    EXPECT_EQ(ReadLines(l383 + "\n"), (std::vector<std::string>{l383 + "\n"}));
    // 384 characters do not fit with their line end: the first piece has none.
    std::vector<std::string> got = ReadLines(l384 + "\r\n");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], l384);
    // A CR on the last place followed by something else is given back.
    got = ReadLines(l383 + "\rX\r\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], l383 + "\r");
    EXPECT_EQ(got[1], "X\n");
}

TEST(TextStream, WritingTurnsEachLineFeedIntoCrLf) {
    TempDir dir;
    char path[300];
    FILE *f = PosixCreateTemp(dir.path.c_str(), "ZEPH", 0666, path, sizeof path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PosixWriteText("a\nb\n\nc", f), 0);
    EXPECT_EQ(PosixWriteText("", f), 0);
    EXPECT_EQ(PosixWriteText("\n", f), 0);
    EXPECT_EQ(PosixFlushToDisk(f), 0);
    EXPECT_EQ(PosixCloseStream(f), 0);
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\n\r\nc\r\n");
}

// What a text stream must give, line by line, for bytes read with a buffer
// of `size`: up to size-1 characters ending after the first '\n', a CR LF
// as one '\n', and an LF just past a full buffer's last CR taken with it.
std::vector<std::string> ExpectedLines(const std::string &bytes, size_t size = 385) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        size_t take =
            std::min(nl == std::string::npos ? bytes.size() - pos : nl - pos + 1, size - 1);
        std::string l = bytes.substr(pos, take);
        pos += take;
        if (l.size() >= 2 && l.back() == '\n' && l[l.size() - 2] == '\r') {
            l.erase(l.size() - 2, 1);
        } else if (l.size() == size - 1 && l.back() == '\r' && pos < bytes.size() &&
                   bytes[pos] == '\n') {
            l.back() = '\n';
            ++pos;
        }
        lines.push_back(l);
    }
    return lines;
}

// Lines of every length up to 400 with CR LF, LF or a lone CR, so that the
// stream's 64 KiB refills fall at every place of a line, between a CR and
// its LF included.
std::string MixedLines(size_t total) {
    std::string bytes;
    unsigned x = 12345;
    while (bytes.size() < total) {
        x = x * 1103515245u + 12345u;
        size_t len = (x >> 8) % 401;
        bytes += std::string(len, (char)('a' + (x >> 4) % 26));
        switch ((x >> 20) % 4) {
        case 0:
            bytes += "\n";
            break;
        case 3:
            bytes += "\r";
            break;
        default:
            bytes += "\r\n";
        }
    }
    return bytes;
}

TEST(TextStream, LinesAcrossTheStreamsBufferBoundaries) {
    std::string bytes = MixedLines(400 * 1024);
    EXPECT_EQ(ReadLines(bytes), ExpectedLines(bytes));
    // A CR LF split by the first refill, and a full line whose CR is the
    // last byte before it.
    std::string split(65535, 'x');
    for (size_t i = 300; i < split.size(); i += 301)
        split[i] = '\n';
    std::string atBoundary = split + "\r\nafter\r\n";
    EXPECT_EQ(ReadLines(atBoundary), ExpectedLines(atBoundary));
    // 325 lines of 200 bytes and one of 152, then 383 characters: their CR
    // is the first fill's last byte, the LF the next fill's first.
    std::string full;
    for (int i = 0; i < 325; ++i)
        full += std::string(199, 'p') + "\n";
    full += std::string(151, 'q') + "\n" + std::string(383, 'y') + "\r\ntail\n";
    ASSERT_EQ(full[65535], '\r');
    ASSERT_EQ(full[65536], '\n');
    EXPECT_EQ(ReadLines(full)[326], std::string(383, 'y') + "\n");
    EXPECT_EQ(ReadLines(full), ExpectedLines(full));
}

// A FILE that the services did not open goes through plain stdio with the
// same result; so does every stream once the buffer slots are taken.
TEST(TextStream, PlainStdioStreamsReadAlike) {
    std::string bytes = MixedLines(100 * 1024);
    TempDir dir;
    WriteFile(dir.File("in"), bytes);
    std::vector<FILE *> streams;
    for (int i = 0; i < 20; ++i)
        streams.push_back(i < 2 ? fopen(dir.File("in").c_str(), "r")
                                : PosixOpenRead(dir.File("in").c_str()));
    const std::vector<std::string> expected = ExpectedLines(bytes);
    for (FILE *f : streams) {
        ASSERT_NE(f, nullptr);
        std::vector<std::string> lines;
        char buf[385];
        while (PosixReadLine(buf, sizeof buf, f))
            lines.push_back(buf);
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(PosixStreamEof(f));
    }
    for (FILE *f : streams)
        EXPECT_EQ(PosixCloseStream(f), 0);
}

TEST(TextStream, LongWritesAcrossTheBuffer) {
    TempDir dir;
    std::string expected;
    std::vector<std::string> pieces = {
        "one line\n",         "no line end", "", "\n", "a\nb\nc\n", std::string(70000, 'w') + "\n",
        std::string(383, 'z')};
    char path[300];
    FILE *f = PosixCreateTemp(dir.path.c_str(), "ZEPH", 0666, path, sizeof path);
    FILE *plain = fopen(dir.File("plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(plain, nullptr);
    for (int round = 0; round < 300; ++round) {
        for (const std::string &p : pieces) {
            EXPECT_EQ(PosixWriteText(p.c_str(), f), 0);
            EXPECT_EQ(PosixWriteText(p.c_str(), plain), 0);
            expected += cfgtest::CrLf(p);
        }
    }
    EXPECT_EQ(PosixFlushToDisk(f), 0);
    EXPECT_EQ(PosixCloseStream(f), 0);
    EXPECT_EQ(PosixCloseStream(plain), 0);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(ReadFile(dir.File("plain")), expected);
}

TEST(TextStream, WriteToAFullDeviceFails) {
    FILE *f = fopen("/dev/full", "w");
    if (!f) GTEST_SKIP() << "no /dev/full";
    int rc = 0;
    for (int i = 0; i < 10000 && rc == 0; ++i)
        rc = PosixWriteText("a line that will not fit\n", f);
    if (rc == 0) rc = PosixFlushToDisk(f);
    EXPECT_NE(rc, 0);
    PosixCloseStream(f);
}

mode_t CreatedMode(const std::string &dir, mode_t mask, uint32_t mode = 0666) {
    mode_t old = umask(mask);
    char path[300];
    FILE *f = PosixCreateTemp(dir.c_str(), "ZEPH", mode, path, sizeof path);
    umask(old);
    EXPECT_NE(f, nullptr);
    if (!f) return 0;
    PosixCloseStream(f);
    struct stat st;
    EXPECT_EQ(stat(path, &st), 0);
    return st.st_mode & 07777;
}

// A plain create with the mode asked for under the umask, not mkstemp's
// fixed 0600.
TEST(TemporaryFile, ModeIsThatOfAPlainCreate) {
    TempDir dir;
    for (mode_t mask : {022, 077, 002, 0})
        for (uint32_t mode : {0666u, 0640u, 0600u})
            EXPECT_EQ(CreatedMode(dir.path, mask, mode), mode & ~mask)
                << std::oct << mask << " " << mode;
}

TEST(TemporaryFile, NewUniqueFileInTheDirectoryWithThePrefix) {
    TempDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        char path[300];
        FILE *f = PosixCreateTemp(dir.path.c_str(), "ZEPH", 0666, path, sizeof path);
        ASSERT_NE(f, nullptr);
        PosixCloseStream(f);
        std::string p = path;
        ASSERT_EQ(p.compare(0, dir.path.size() + 5, dir.path + "/ZEPH"), 0) << p;
        EXPECT_EQ(p.size(), dir.path.size() + 11) << p;
        names.insert(p);
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(cfgtest::TempFiles(dir.path).size(), 20u);
}

TEST(TemporaryFile, PathThatDoesNotFitOrNoDirectoryFails) {
    TempDir dir;
    char path[300];
    // dir + "/ZEPH" + 6 characters needs dir.size() + 12 bytes.
    EXPECT_EQ(PosixCreateTemp(dir.path.c_str(), "ZEPH", 0666, path, dir.path.size() + 11), nullptr);
    EXPECT_TRUE(cfgtest::ListDir(dir.path).empty());
    FILE *f = PosixCreateTemp(dir.path.c_str(), "ZEPH", 0666, path, dir.path.size() + 12);
    ASSERT_NE(f, nullptr);
    PosixCloseStream(f);
    EXPECT_EQ(PosixCreateTemp((dir.path + "/missing").c_str(), "ZEPH", 0666, path, sizeof path),
              nullptr);
    EXPECT_EQ(PosixCreateTemp("", "ZEPH", 0666, path, sizeof path), nullptr);
}

TEST(Replace, RenamesOverTheTargetInOneStep) {
    TempDir dir;
    WriteFile(dir.File("new"), "new content");
    WriteFile(dir.File("ZEPH.RSP"), "old content");
    EXPECT_EQ(PosixReplaceFile(dir.File("new").c_str(), dir.File("ZEPH.RSP").c_str()), 0);
    EXPECT_EQ(ReadFile(dir.File("ZEPH.RSP")), "new content");
    EXPECT_FALSE(cfgtest::Exists(dir.File("new")));
    // A missing source changes nothing.
    EXPECT_NE(PosixReplaceFile(dir.File("new").c_str(), dir.File("ZEPH.RSP").c_str()), 0);
    EXPECT_EQ(ReadFile(dir.File("ZEPH.RSP")), "new content");
}

} // namespace
