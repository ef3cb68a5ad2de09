// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// GetINIValue: the profile QV.INI found along DPATH, the key searched in
// its upper-cased text, the value returned in the case of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "config/config.h"
#include "tests/support/config_test_util.h"
#include "tests/support/services_fixture.h"

namespace {

using cfgtest::TempDir;
using cfgtest::WriteFile;

// LookUp puts this text in the buffer before each call, so a test can tell a buffer left alone
// from one set to an empty string: INI_NO_KEY rows expect "", INI_READ_FAILED and INI_NO_PROFILE
// results expect this text.
const char untouched[] = "caller's text";

// Sets an environment variable for one scope, then puts the old one back.
struct ScopedEnv {
    std::string name, old;
    // Tells a variable that was unset from one that was set but empty; old is empty in both cases,
    // yet only the second is put back with setenv.
    bool had;
    // A null v unsets the variable for the scope. The old value is copied into a string before the
    // change, since a later setenv or unsetenv may invalidate the pointer getenv returned.
    ScopedEnv(const char *n, const char *v) : name(n) {
        const char *o = getenv(n);
        had = o != nullptr;
        if (had) old = o;
        if (v)
            setenv(n, v, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

struct Lookup {
    uint32_t rc;
    std::string value;
};

// The result owns a copy of the buffer, so it stays usable after the array goes out of scope.
// GetINIValue must leave the buffer zero-terminated on every path, as the string is built from it
// whatever the code.
Lookup LookUp(const char *key) {
    char value[ZEPH_PATH_MAX];
    strcpy(value, untouched);
    uint32_t rc = GetINIValue(key, value);
    return {rc, value};
}

struct IniCase {
    const char *label;
    // A std::string rather than a char pointer, so that a row can carry a zero byte: the
    // NulBeforeTheKeyEndsTheText row passes its length, 23, because the pointer constructor would
    // stop after "X=1\r\n".
    std::string profile; // raw bytes
    const char *key;
    uint32_t rc;
    std::string value;
};

// GoogleTest finds this overload by argument type and prints the label for a failing row, not the
// raw bytes of the struct.
void PrintTo(const IniCase &c, std::ostream *os) {
    *os << c.label;
}

class ProfileLookup : public ::testing::TestWithParam<IniCase> {};

// Each row gets a directory of its own as the sole DPATH entry, so no other profile can answer.
// env is declared after dir and thus destroyed first: DPATH is restored before the directory
// object goes.
TEST_P(ProfileLookup, FindsTheFirstOccurrenceAndKeepsTheValuesCase) {
    const IniCase &c = GetParam();
    TempDir dir;
    WriteFile(dir.File("QV.INI"), c.profile);
    ScopedEnv env("DPATH", dir.path.c_str());
    Lookup got = LookUp(c.key);
    EXPECT_EQ(got.rc, c.rc);
    EXPECT_EQ(got.value, c.value);
}

// The two sides of the length limit: 259 characters come back whole, while 260 give
// INI_READ_FAILED and leave the buffer alone instead of returning a shortened value.
const std::string longValue259(259, 'v');
const std::string longValue260(260, 'v');

// The first hit decides, even inside a longer word: "OLDQVCONFIGPATH=/old" matches at offset 3 and
// yields "/old". If the hit's line has no '=', the result is INI_NO_KEY although a proper line
// follows. The value starts after the first '=' behind the key, with blanks skipped but a tab
// kept, and runs to the next carriage return or the end of the text; a line feed alone does not
// end it. Only a to z are folded, so the bytes c3 a9 in the file do not match c3 89 in the key.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileLookup,
    ::testing::Values(
        IniCase{"SmallLettersFoundValueKeepsCase", "qvconfigpath=/srv/Zeph/Cfg\r\n", "QVCONFIGPATH",
                INI_OK, "/srv/Zeph/Cfg"},
        IniCase{"AmongOtherLines", "[qv]\r\nTRACE=1\r\nQVConfigPath = /etc/QV\r\nX=2\r\n",
                "QVCONFIGPATH", INI_OK, "/etc/QV"},
        IniCase{"FirstOccurrenceInsideALongerKey", "OLDQVCONFIGPATH=/old\r\nQVCONFIGPATH=/new\r\n",
                "QVCONFIGPATH", INI_OK, "/old"},
        IniCase{"FirstOccurrenceInACommentWithoutEquals",
                "; QVCONFIGPATH names the directory\r\nQVCONFIGPATH=/new\r\n", "QVCONFIGPATH",
                INI_NO_KEY, ""},
        IniCase{"FirstOccurrenceInACommentWithEquals",
                "; QVCONFIGPATH=/doc\r\nQVCONFIGPATH=/new\r\n", "QVCONFIGPATH", INI_OK, "/doc"},
        IniCase{"BlanksAroundEqualsTrailingBlanksStay", "QVCONFIGPATH   =   /a b  \r\n",
                "QVCONFIGPATH", INI_OK, "/a b  "},
        IniCase{"TabAfterEqualsStartsTheValue", "QVCONFIGPATH=\t/a\r\n", "QVCONFIGPATH", INI_OK,
                "\t/a"},
        IniCase{"TextBetweenKeyAndEquals", "QVCONFIGPATH is set = /x\r\n", "QVCONFIGPATH", INI_OK,
                "/x"},
        IniCase{"ValueMayHoldEquals", "QVCONFIGPATH=/a=b\r\n", "QVCONFIGPATH", INI_OK, "/a=b"},
        IniCase{"LastLineWithoutCarriageReturn", "A=1\r\nQVCONFIGPATH=/last", "QVCONFIGPATH",
                INI_OK, "/last"},
        IniCase{"LineFeedOnlyLinesRunOnToTheNextCarriageReturn",
                "QVCONFIGPATH=/a\nNEXT=1\nMORE\r\nZ=1", "QVCONFIGPATH", INI_OK, "/a\nNEXT=1\nMORE"},
        IniCase{"NulBeforeTheKeyEndsTheText", std::string("X=1\r\n\0QVCONFIGPATH=/a\r\n", 23),
                "QVCONFIGPATH", INI_NO_KEY, ""},
        IniCase{"EmptyProfile", "", "QVCONFIGPATH", INI_NO_KEY, ""},
        IniCase{"KeyMissing", "OTHER=1\r\n", "QVCONFIGPATH", INI_NO_KEY, ""},
        IniCase{"NoEqualsOnTheKeysLine", "QVCONFIGPATH\r\nX=/y\r\n", "QVCONFIGPATH", INI_NO_KEY,
                ""},
        IniCase{"EmptyValueIsNoValue", "QVCONFIGPATH=   \r\nX=1\r\n", "QVCONFIGPATH", INI_NO_KEY,
                ""},
        IniCase{"EmptyValueAtTheEnd", "QVCONFIGPATH=", "QVCONFIGPATH", INI_NO_KEY, ""},
        IniCase{"KeyInSmallLettersIsNeverFound", "qvconfigpath=/a\r\n", "qvconfigpath", INI_NO_KEY,
                ""},
        IniCase{"Utf8ValueIntact", "qvconfigpath=/srv/z\xc3\xa9ph/\xc3\xa4\r\n", "QVCONFIGPATH",
                INI_OK, "/srv/z\xc3\xa9ph/\xc3\xa4"},
        IniCase{"OnlyAsciiLettersAreFolded", "caf\xc3\xa9=1\r\ncaf\xe9=2\r\n", "CAF\xc3\x89",
                INI_NO_KEY, ""},
        IniCase{"ValueOf259CharactersFits", "QVCONFIGPATH=" + longValue259 + "\r\n", "QVCONFIGPATH",
                INI_OK, longValue259},
        IniCase{"ValueOf260CharactersIsNotCut", "QVCONFIGPATH=" + longValue260 + "\r\n",
                "QVCONFIGPATH", INI_READ_FAILED, untouched}),
    [](const ::testing::TestParamInfo<IniCase> &i) { return std::string(i.param.label); });

// DPATH: a ':'-separated list searched in order; the current directory
// only when it is listed.
TEST(ProfileSearch, DpathUnsetOrEmptyGives47AndLeavesTheValue) {
    // The null pointer makes ScopedEnv unset DPATH; the other three set it to a list holding
    // nothing but empty entries. The cast gives all four elements one type, without which the
    // loop's list could not be deduced.
    for (const char *dpath : {(const char *)nullptr, "", ":", "::"}) {
        ScopedEnv env("DPATH", dpath);
        Lookup got = LookUp("QVCONFIGPATH");
        EXPECT_EQ(got.rc, INI_NO_PROFILE) << (dpath ? dpath : "(unset)");
        EXPECT_EQ(got.value, untouched);
    }
}

TEST(ProfileSearch, FirstListedDirectoryHoldingTheProfileWins) {
    TempDir a, b, empty;
    WriteFile(a.File("QV.INI"), "QVCONFIGPATH=/from/a\r\n");
    WriteFile(b.File("QV.INI"), "QVCONFIGPATH=/from/b\r\n");
    // The search has to get past a directory that does not exist, one without a profile and an
    // empty entry, and then accept b with its trailing slash. Both a and b hold a profile, so
    // "/from/b" shows that list order decides.
    std::string list = "/nonexistent/zeph:" + empty.path + "::" + b.path + "/:" + a.path;
    ScopedEnv env("DPATH", list.c_str());
    EXPECT_EQ(LookUp("QVCONFIGPATH").value, "/from/b");
}

TEST(ProfileSearch, NoProfileAlongDpathGives47) {
    TempDir a;
    ScopedEnv env("DPATH", (a.path + ":/nonexistent/zeph").c_str());
    Lookup got = LookUp("QVCONFIGPATH");
    EXPECT_EQ(got.rc, INI_NO_PROFILE);
    EXPECT_EQ(got.value, untouched);
}

TEST(ProfileSearch, CurrentDirectoryOnlyWhenListed) {
    TempDir here;
    WriteFile(here.File("QV.INI"), "QVCONFIGPATH=/here\r\n");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The current directory now holds a profile, so an empty entry taken as "." would return
    // "/here" and fail the first block below.
    ASSERT_EQ(chdir(here.path.c_str()), 0);
    {
        ScopedEnv env("DPATH", "/nonexistent/zeph:"); // an empty entry is no directory
        EXPECT_EQ(LookUp("QVCONFIGPATH").rc, INI_NO_PROFILE);
    }
    {
        ScopedEnv env("DPATH", "/nonexistent/zeph:.");
        EXPECT_EQ(LookUp("QVCONFIGPATH").value, "/here");
    }
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. The checks above are EXPECTs, which do not return early, so this line is reached
    // even when they fail.
    ASSERT_EQ(chdir(old), 0);
}

// The profile's path holds at most 259 characters. An entry too long for
// it is never cut to another file's name, nor passed over to a later
// entry (another node home's profile): the lookup fails there with 255.
TEST(ProfileSearch, EntryTooLongForThePathFailsTheLookup) {
    TempDir base, other, empty;
    // dir + "/QV.INI" is exactly `total` characters long.
    auto makeDir = [&](size_t total) {
        std::string dir = base.path + "/";
        // The 7 is the length of "/QV.INI". With a base path of 16 characters, dir has 17 after
        // the slash; for a total of 259, 235 letters are added, giving a directory of 252 and a
        // file path of 259. The base must be short enough for the subtraction, which is unsigned.
        dir += std::string(total - dir.size() - 7, 'd');
        // EXPECT rather than ASSERT, because a fatal assertion returns void and this lambda
        // returns a string.
        EXPECT_TRUE(std::filesystem::create_directory(dir));
        WriteFile(dir + "/QV.INI", "QVCONFIGPATH=/deep\r\n");
        return dir;
    };
    std::string fits = makeDir(259), tooLong = makeDir(260);
    WriteFile(other.File("QV.INI"), "QVCONFIGPATH=/other\r\n");
    // What counts is whether the search reaches the long entry. It fails the lookup when it stands
    // first or behind entries without a profile, even with a good directory after it; behind a
    // directory that has the profile it is never looked at.
    struct {
        std::string dpath;
        uint32_t rc;
        std::string value;
    } cases[] = {
        {fits, INI_OK, "/deep"},
        {tooLong, INI_READ_FAILED, untouched},
        {tooLong + ":" + other.path, INI_READ_FAILED, untouched},
        {empty.path + "::" + tooLong + ":" + other.path, INI_READ_FAILED, untouched},
        {tooLong + "/:" + other.path, INI_READ_FAILED, untouched},
        {fits + ":" + tooLong, INI_OK, "/deep"}, // found before the long entry
        {other.path + ":" + tooLong, INI_OK, "/other"},
    };
    for (const auto &c : cases) {
        ScopedEnv env("DPATH", c.dpath.c_str());
        Lookup got = LookUp("QVCONFIGPATH");
        EXPECT_EQ(got.rc, c.rc) << c.dpath;
        EXPECT_EQ(got.value, c.value) << c.dpath;
    }
}

// A profile is small; one above ZEPH_PROFILE_MAX_SIZE is refused before it
// is read (a sparse file of gigabytes would otherwise be held in memory).
TEST(ProfileSearch, ProfileAboveTheSizeBoundIsRefused) {
    // The bound itself is still accepted, one byte more is not, and the last size is 64 MiB.
    struct {
        off_t size;
        uint32_t rc;
    } cases[] = {
        {(off_t)ZEPH_PROFILE_MAX_SIZE, INI_OK},
        {(off_t)ZEPH_PROFILE_MAX_SIZE + 1, INI_READ_FAILED},
        {(off_t)64 << 20, INI_READ_FAILED},
    };
    for (const auto &c : cases) {
        TempDir dir;
        // The key first, then zeros up to the size (holes, no disk used).
        WriteFile(dir.File("QV.INI"), "QVCONFIGPATH=/big\r\n");
        // Here truncate lengthens the file, which needs a bound above the 19 bytes just written.
        // The carriage return ends the value before the zeros begin, so the accepted size still
        // yields "/big".
        ASSERT_EQ(truncate(dir.File("QV.INI").c_str(), c.size), 0);
        ScopedEnv env("DPATH", dir.path.c_str());
        Lookup got = LookUp("QVCONFIGPATH");
        EXPECT_EQ(got.rc, c.rc) << c.size;
        EXPECT_EQ(got.value, c.rc == INI_OK ? "/big" : untouched) << c.size;
    }
}

TEST(ProfileSearch, DirectoryNamedLikeTheProfileIsPassedOver) {
    TempDir dir;
    // A directory of that name does not end the search with an error, unlike an entry whose path
    // is too long: the second entry is still tried.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("QV.INI"))); // not a file
    TempDir second;
    WriteFile(second.File("QV.INI"), "QVCONFIGPATH=/x\r\n");
    ScopedEnv env("DPATH", (dir.path + ":" + second.path).c_str());
    EXPECT_EQ(LookUp("QVCONFIGPATH").value, "/x");
}

// A FIFO where the profile or a response file should be is refused at
// once: opening it would wait for a writer for good. The alarm turns a
// regression into a failed test instead of a hung one.
TEST(ProfileSearch, FifoNamedLikeTheProfileOrAResponseFileDoesNotBlock) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("QV.INI").c_str(), 0600), 0);
    TempDir second;
    // The profile's value is the very directory whose CFG.RSP is a FIFO, so the same directory
    // serves the lookup and the ParseConfig call below.
    WriteFile(second.File("QV.INI"), "QVCONFIGPATH=" + second.path + "\r\n");
    ASSERT_EQ(mkfifo(second.File("CFG.RSP").c_str(), 0600), 0);
    ScopedEnv env("DPATH", (dir.path + ":" + second.path).c_str());
    // SIGALRM by default ends the process, so a blocked open stops the run after 20 seconds. The
    // checks up to alarm(0) are EXPECTs, so a failure among them cannot leave the alarm pending
    // for a later test.
    alarm(20);
    EXPECT_EQ(LookUp("QVCONFIGPATH").value, second.path);
    START_ZEPH b;
    memset(&b, 0, sizeof b);
    ParseConfig(&b, second.path.c_str(), "CFG", RSP_READ, nullptr);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    char *data = nullptr;
    size_t size = 0;
    // The lookup went on to the second directory, so the whole-file read is called directly here
    // to show that it too refuses a FIFO.
    EXPECT_NE(PosixReadWholeFile(dir.File("QV.INI").c_str(), 1024, &data, &size), 0);
    alarm(0);
}

// Faults of the whole-file read, and the buffer released on every path.
int releases;
int reads;
std::string fakeContent;
// The path need not exist, because the tests that install this also replace the read.
int FakeFind(void *, const char *, const char *, char *path, size_t size) {
    snprintf(path, size, "/fake/QV.INI");
    return 0;
}
// Leaves both output arguments alone, so the caller has no buffer to release.
int FakeReadFails(void *, const char *, size_t, char **, size_t *) {
    ++reads;
    return 1;
}
// Allocates one byte more than the content and zeroes it, which keeps the text terminated like
// that of the default read. Empty content therefore still yields a buffer that must be released.
int FakeRead(void *, const char *, size_t, char **data, size_t *size) {
    ++reads;
    *data = (char *)calloc(fakeContent.size() + 1, 1);
    memcpy(*data, fakeContent.data(), fakeContent.size());
    *size = fakeContent.size();
    return 0;
}
void FakeRelease(void *, char *data) {
    ++releases;
    free(data);
}

TEST(ProfileRead, ReadFailureGives255AndLeavesTheValue) {
    ScopedServices svc;
    svc.record.find_on_path = FakeFind;
    svc.record.read_whole_file = FakeReadFails;
    svc.record.release_buffer = FakeRelease;
    svc.Install();
    // The counters are shared by the tests in this file, so they are cleared right before the
    // lookup they measure.
    reads = releases = 0;
    Lookup got = LookUp("QVCONFIGPATH");
    EXPECT_EQ(got.rc, INI_READ_FAILED);
    EXPECT_EQ(got.value, untouched);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(releases, 0);
}

TEST(ProfileRead, BufferReleasedOnEveryResult) {
    ScopedServices svc;
    svc.record.find_on_path = FakeFind;
    svc.record.read_whole_file = FakeRead;
    svc.record.release_buffer = FakeRelease;
    svc.Install();
    // One row for each way out after a successful read: value found, key without '=', empty text,
    // and a value of 300 characters that does not fit. Each must release the buffer exactly once.
    struct {
        std::string content;
        uint32_t rc;
    } cases[] = {{"QVCONFIGPATH=/a\r\n", INI_OK},
                 {"QVCONFIGPATH\r\n", INI_NO_KEY},
                 {"", INI_NO_KEY},
                 {"QVCONFIGPATH=" + std::string(300, 'x'), INI_READ_FAILED}};
    for (const auto &c : cases) {
        fakeContent = c.content;
        reads = releases = 0;
        EXPECT_EQ(LookUp("QVCONFIGPATH").rc, c.rc) << c.content;
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(releases, 1);
    }
}

// The default whole-file read ends the content with a zero byte.
TEST(ProfileRead, WholeFileReadIsZeroTerminated) {
    TempDir dir;
    WriteFile(dir.File("QV.INI"), "abc");
    char *data = nullptr;
    size_t size = 0;
    // The limit equals the file's 3 bytes and is still accepted; the call further down with a
    // limit of 2 is refused.
    ASSERT_EQ(PosixReadWholeFile(dir.File("QV.INI").c_str(), 3, &data, &size), 0);
    EXPECT_EQ(size, 3u);
    // Four characters are read on purpose, one past the reported size, to see the terminating
    // zero.
    EXPECT_EQ(std::string(data, 4), std::string("abc\0", 4));
    PosixReleaseBuffer(data);
    // Cleared after the release so that the check after the refused read can show that no buffer
    // was handed out.
    data = nullptr;
    EXPECT_NE(PosixReadWholeFile(dir.File("QV.INI").c_str(), 2, &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(PosixReadWholeFile(dir.File("missing").c_str(), 1024, &data, &size), 0);
    EXPECT_FALSE(cfgtest::Exists(dir.File("missing"))); // never created
}

} // namespace
