// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Failed rewrites: every malformed input or unwritable value reports
// SRC_CONFIG_FAILED, closes every file and leaves the directory holding what
// it held before, byte for byte: an earlier ZEPH.RSP as it was and no
// temporary file. A full disk is tried on a tiny tmpfs where one can be
// mounted; paths that do not fit are refused before anything is opened.
// Each file operation failing in turn (through the services record) is the
// hardening fault table's (tests/hardening/faults_test.cpp), through the
// start verb; here only what the parse's result holds when a rewrite could
// not begin.
#include <gtest/gtest.h>

#include <errno.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "config/config.h"
#include "config/parse_state.h"
#include "tests/support/config_test_util.h"
#include "tests/support/services_fixture.h"

using namespace std::string_literals;

namespace {

using cfgtest::CrLf;
using cfgtest::ReadFile;
using cfgtest::TempDir;
using cfgtest::WriteFile;
using cfgtest::ZephBlock;

const std::string kEarlier = CrLf("* ZEPH.RSP of an earlier rewrite\nQvUserCfg = ZEPH\n");
const std::string kGoodInput =
    CrLf("QVUSERCFG=x\nLOCAL_CP=(\n name=OLD.NAME\n cp_alias=OLD\n)\n"
         "KORVEL=(\n snasuffix=old.example\n connwait_secs=1\n)\n* end\n");

// --- fault injection --------------------------------------------------------

// The opens and closes of a parse, and the two openings that can fail.
struct Faults {
    bool failOpenRead = false, failCreateTemp = false;
    int opens = 0, closes = 0, openReadCalls = 0;
} faults;

FILE *FakeOpenRead(void *, const char *path) {
    ++faults.openReadCalls;
    if (faults.failOpenRead) return nullptr;
    FILE *f = PosixOpenRead(path);
    if (f) ++faults.opens;
    return f;
}
FILE *FakeCreateTemp(void *, const char *dir, const char *prefix, uint32_t mode, char *path,
                     size_t size) {
    if (faults.failCreateTemp) return nullptr;
    FILE *f = PosixCreateTemp(dir, prefix, mode, path, size);
    if (f) ++faults.opens;
    return f;
}
int FakeClose(void *, FILE *f) {
    ++faults.closes;
    return PosixCloseStream(f);
}

struct FaultyServices : ScopedServices {
    FaultyServices() {
        faults = Faults();
        record.open_read = FakeOpenRead;
        record.create_temp = FakeCreateTemp;
        record.close_stream = FakeClose;
        Install();
    }
};

// --- checks -----------------------------------------------------------------

// Every name in dir and its bytes.
typedef std::map<std::string, std::string> DirContent;
DirContent ContentOf(const TempDir &dir) {
    DirContent content;
    for (const std::string &name : cfgtest::ListDir(dir.path))
        content[name] = ReadFile(dir.File(name));
    return content;
}

// The directory just before the last RewriteOverEarlier parsed.
DirContent before;

// Rewrites dir/CFG.RSP over an earlier ZEPH.RSP.
START_ZEPH RewriteOverEarlier(const TempDir &dir, const std::string &input,
                              const START_ZEPH &block = ZephBlock()) {
    WriteFile(dir.File("ZEPH.RSP"), kEarlier);
    WriteFile(dir.File("CFG.RSP"), input);
    before = ContentOf(dir);
    START_ZEPH b = block;
    cfgtest::ParseKept(&b, dir.path.c_str(), "CFG", "ZEPH");
    return b;
}

void ExpectFailedRewrite(const START_ZEPH &b, const TempDir &dir) {
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    EXPECT_EQ(ReadFile(dir.File("ZEPH.RSP")), kEarlier) << "ZEPH.RSP must stay as it was";
    EXPECT_EQ(cfgtest::TempFiles(dir.path).size(), 0u) << "the temporary file must be gone";
    EXPECT_TRUE(ContentOf(dir) == before) << "the directory must hold what it held before";
    EXPECT_EQ(cfgtest::kept.state.inputHandleStackCursor, -1);
    EXPECT_EQ(cfgtest::kept.state.outputHandle, nullptr);
}

// --- malformed input and unwritable values ----------------------------------

struct FailCase {
    const char *label;
    std::string input; // raw bytes
    void (*change)(START_ZEPH &) = nullptr;
};

void PrintTo(const FailCase &c, std::ostream *os) {
    *os << c.label;
}

class FailedRewrite : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailedRewrite, LeavesTheDirectoryAsItWas) {
    const FailCase &c = GetParam();
    TempDir dir;
    START_ZEPH b = ZephBlock();
    if (c.change) c.change(b);
    b = RewriteOverEarlier(dir, c.input, b);
    ExpectFailedRewrite(b, dir);
}

void AliasWithCr(START_ZEPH &b) {
    memcpy(b.cp_alias, "AB\rCD   ", 8);
}
void AliasWithLf(START_ZEPH &b) {
    memcpy(b.cp_alias, "AB\n     ", 8);
}
void AliasOpensALevel(START_ZEPH &b) {
    memcpy(b.cp_alias, "  (X    ", 8);
}
void SuffixWithLf(START_ZEPH &b) {
    cfgtest::SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "a.example\nX=1");
}
void SuffixWithCr(START_ZEPH &b) {
    cfgtest::SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "a.example\r");
}
void SuffixOpensALevel(START_ZEPH &b) {
    cfgtest::SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "(a.example");
}
void NameWithLf(START_ZEPH &b) {
    cfgtest::SetFqcp(b, "NET.A\nB");
}

// A NUL inside a value would cut the written value short.
void NameWithInnerNul(START_ZEPH &b) {
    cfgtest::SetFqcp(b, "NETA.C\0P"s);
}
void AliasWithInnerNul(START_ZEPH &b) {
    memcpy(b.cp_alias, "AB\0CD   ", 8);
}
void SuffixWithInnerNul(START_ZEPH &b) {
    cfgtest::SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "a.exa\0mple"s);
}

const std::string long384(384, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRewrite,
    ::testing::Values(
        FailCase{"Line384", CrLf("QVUSERCFG=x\n*" + long384.substr(1) + "\n")},
        FailCase{"LastLineWithoutLineEnd", CrLf("QVUSERCFG=x\nkorvel=(\n)\n") + "* end"},
        FailCase{"NulInsideALine", "QVUSERCFG=x\r\nab\0c\r\n"s},
        FailCase{"CloseAtLevelZero", CrLf("QVUSERCFG=x\n)\n")},
        FailCase{"UnclosedSection", CrLf("QVUSERCFG=x\nLOCAL_CP=(\n name=A.B\n")},
        FailCase{"LevelBelowZeroAfterLocalCpWithoutEquals", CrLf("local_cp\n)\n")},
        // A replaced line that opened a level would leave the output unbalanced.
        FailCase{"HandledKeywordWhoseValueOpensALevel",
                 CrLf("QVUSERCFG=x\nLOCAL_CP=(\n  NAME = (\n  )\n)\nkorvel=(\n)\n")},
        FailCase{"TimerWhoseValueOpensALevel",
                 CrLf("QVUSERCFG=x\nkorvel=(\n connwait_secs=(\n )\n)\n")},
        FailCase{"UserConfigWhoseValueOpensALevel", CrLf("QVUSERCFG = (\n)\nkorvel=(\n)\n")},
        FailCase{"AliasWithCarriageReturn", kGoodInput, AliasWithCr},
        FailCase{"AliasWithLineFeed", kGoodInput, AliasWithLf},
        FailCase{"AliasThatWouldOpenALevel", kGoodInput, AliasOpensALevel},
        FailCase{"SuffixWithLineFeed", kGoodInput, SuffixWithLf},
        FailCase{"SuffixWithCarriageReturnInTheAddedKorvel", CrLf("x=1\n"), SuffixWithCr},
        FailCase{"SuffixThatWouldOpenALevelInTheAddedKorvel", CrLf("x=1\n"), SuffixOpensALevel},
        FailCase{"NameWithLineFeed", kGoodInput, NameWithLf},
        FailCase{"NameWithANulInside", kGoodInput, NameWithInnerNul},
        FailCase{"AliasWithANulInside", kGoodInput, AliasWithInnerNul},
        FailCase{"SuffixWithANulInside", kGoodInput, SuffixWithInnerNul},
        FailCase{"SuffixWithANulInsideInTheAddedKorvel", CrLf("x=1\n"), SuffixWithInnerNul}),
    [](const ::testing::TestParamInfo<FailCase> &i) { return std::string(i.param.label); });

// Only a value that is written is looked at.
TEST(UnwritableValues, ValueWithoutALineInTheFileDoesNotMatter) {
    TempDir dir;
    START_ZEPH b = ZephBlock();
    AliasWithCr(b);
    b = RewriteOverEarlier(dir, CrLf("local_cp=(\n name=X\n)\n"), b);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(cfgtest::TempFiles(dir.path).size(), 0u);
}

// Trailing NULs are padding, not part of the value.
TEST(UnwritableValues, TrailingNulsArePadding) {
    TempDir dir;
    START_ZEPH b = ZephBlock();
    memcpy(b.cp_alias, "AB\0\0\0\0\0\0", 8);
    cfgtest::SetFqcp(b, "NETWORK1.LU", '\0');
    b = RewriteOverEarlier(dir, CrLf("local_cp=(\n name=X\n cp_alias=Y\n)\n"), b);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    std::string out = ReadFile(dir.File("ZEPH.RSP"));
    EXPECT_NE(out.find("      name = NETWORK1.LU\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("      cp_alias = AB\r\n"), std::string::npos) << out;
}

// --- a rewrite that cannot begin --------------------------------------------

// The input cannot be opened: the result's output name stays what it was.
// The temporary file cannot be created: it names where ZEPH.RSP would go,
// and the input is closed again.
TEST(RewriteThatCannotBegin, ResultAndFiles) {
    for (bool inputFails : {true, false}) {
        SCOPED_TRACE(inputFails ? "input not opened" : "temporary file not created");
        TempDir dir;
        FaultyServices svc;
        faults.failOpenRead = inputFails;
        faults.failCreateTemp = !inputFails;
        strcpy(cfgtest::kept.result.outputFileName, "/earlier/ZEPH.RSP");
        START_ZEPH b = RewriteOverEarlier(dir, kGoodInput);
        ExpectFailedRewrite(b, dir);
        EXPECT_EQ(faults.opens, inputFails ? 0 : 1);
        EXPECT_EQ(faults.closes, faults.opens);
        EXPECT_EQ(std::string(cfgtest::kept.result.outputFileName),
                  inputFails ? std::string("/earlier/ZEPH.RSP") : dir.File("ZEPH.RSP"));
    }
}

// --- paths ------------------------------------------------------------------

// A directory whose path has exactly `length` characters.
std::string DirOfLength(const TempDir &base, size_t length) {
    std::string dir = base.path + "/";
    dir += std::string(length - dir.size(), 'p');
    EXPECT_TRUE(std::filesystem::create_directory(dir));
    return dir;
}

TEST(Paths, InputPathOfUpTo260Characters) {
    TempDir base;
    FaultyServices svc;
    // dir + "/CFG.RSP": 8 more characters.
    std::string fits = DirOfLength(base, 252), tooLong = DirOfLength(base, 253);
    WriteFile(fits + "/CFG.RSP", CrLf("x=1\n"));
    WriteFile(tooLong + "/CFG.RSP", CrLf("x=1\n"));
    START_ZEPH b = ZephBlock();
    cfgtest::ParseKept(&b, fits.c_str(), "CFG", nullptr);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(std::string(cfgtest::kept.result.inputFileName).size(), 260u);
    faults.openReadCalls = 0;
    cfgtest::ParseKept(&b, tooLong.c_str(), "CFG", nullptr);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    EXPECT_EQ(faults.openReadCalls, 0) << "a cut path must never be opened";
}

TEST(Paths, TemporaryAndOutputPathsAreNeverCut) {
    TempDir base;
    FaultyServices svc;
    // The temporary file's path, dir + "/ZEPH" + 6, is the longest of the three.
    std::string fits = DirOfLength(base, 249), tempTooLong = DirOfLength(base, 250),
                outTooLong = DirOfLength(base, 252);
    for (const std::string &d : {fits, tempTooLong})
        WriteFile(d + "/CFG.RSP", CrLf("x=1\n"));
    WriteFile(outTooLong + "/A.RSP", CrLf("x=1\n"));

    START_ZEPH b = ZephBlock();
    cfgtest::ParseKept(&b, fits.c_str(), "CFG", "ZEPH");
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(std::string(cfgtest::kept.result.outputFileName), fits + "/ZEPH.RSP");

    b = ZephBlock();
    cfgtest::ParseKept(&b, tempTooLong.c_str(), "CFG", "ZEPH");
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(cfgtest::ListDir(tempTooLong), (std::vector<std::string>{"CFG.RSP"}));

    // dir + "/A.RSP" fits, dir + "/ZEPH.RSP" (261) does not.
    b = ZephBlock();
    cfgtest::ParseKept(&b, outTooLong.c_str(), "A", "ZEPH");
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_STREQ(cfgtest::kept.result.outputFileName, "");
    EXPECT_EQ(cfgtest::ListDir(outTooLong), (std::vector<std::string>{"A.RSP"}));
    EXPECT_EQ(faults.opens, faults.closes);
}

TEST(Paths, EmptyDirectoryOrNoNameFailsWithoutOpening) {
    FaultyServices svc;
    START_ZEPH b = ZephBlock();
    cfgtest::ParseKept(&b, "", "CFG", "ZEPH");
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    b = ZephBlock();
    cfgtest::ParseKept(&b, nullptr, "CFG", nullptr);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    b = ZephBlock();
    cfgtest::ParseKept(&b, "/tmp", nullptr, nullptr);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    EXPECT_EQ(faults.openReadCalls, 0);
}

// --- a full disk --------------------------------------------------------------

// A tmpfs of a few pages, in a mount namespace of this test's own where
// that can be had, unmounted at the end.
struct TinyTmpfs {
    TempDir dir;
    bool mounted = false;
    std::string why;
    TinyTmpfs() {
        if (geteuid() != 0) {
            why = "needs root to mount a tmpfs";
            return;
        }
        if (unshare(CLONE_NEWNS) == 0) mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (mount("zeph-test", dir.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            why = std::string("mount -t tmpfs failed: ") + strerror(errno);
            return;
        }
        mounted = true;
    }
    ~TinyTmpfs() {
        if (mounted && umount2(dir.path.c_str(), 0) != 0) umount2(dir.path.c_str(), MNT_DETACH);
    }
};

TEST(FullDisk, RewriteOnAFullFileSystemLeavesTheDirectoryAsItWas) {
    TinyTmpfs fs;
    if (!fs.mounted) GTEST_SKIP() << "full-disk test skipped: " << fs.why;
    const TempDir &dir = fs.dir;
    std::string input = kGoodInput;
    for (int i = 0; i < 200; ++i)
        input += CrLf("* a comment line that makes the new file larger than the space left\n");
    WriteFile(dir.File("ZEPH.RSP"), kEarlier);
    WriteFile(dir.File("CFG.RSP"), input);
    {
        // Fill what is left.
        FILE *fill = fopen(dir.File("filler").c_str(), "w");
        ASSERT_NE(fill, nullptr);
        std::string block(4096, 'f');
        while (fwrite(block.data(), 1, block.size(), fill) == block.size() && fflush(fill) == 0) {
        }
        fclose(fill);
    }
    before = ContentOf(dir);
    START_ZEPH b = ZephBlock();
    cfgtest::ParseKept(&b, dir.path.c_str(), "CFG", "ZEPH");
    ExpectFailedRewrite(b, dir);
    // With room again, the same rewrite succeeds.
    std::filesystem::remove(dir.File("filler"));
    b = ZephBlock();
    cfgtest::ParseKept(&b, dir.path.c_str(), "CFG", "ZEPH");
    EXPECT_EQ(b.primary_rc, PRC_OK);
}

} // namespace
