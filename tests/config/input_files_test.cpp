// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The input response file as the rewrite and the read take it: never
// through a symbolic link, and ZEPH.RSP never more readable than the file it
// was made from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/config.h"
#include "tests/support/config_test_util.h"

namespace {

using cfgtest::CrLf;
using cfgtest::ReadFile;
using cfgtest::TempDir;
using cfgtest::WriteFile;
using cfgtest::ZephBlock;

const std::string kInput = CrLf("QVUSERCFG=x\nLOCAL_CP=(\n name=OLD.NAME\n cp_alias=OLD\n)\n");

mode_t ModeOf(const std::string &path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A link named CFG.RSP, in a directory anyone may write (as /tmp is), to a
// file the caller can read and others cannot: a rewrite would copy it into
// ZEPH.RSP, a read would take its values.
TEST(InputFile, SymbolicLinkIsRefusedInBothModes) {
    for (bool rewrite : {true, false}) {
        TempDir dir;
        ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
        WriteFile(dir.File("secret"), kInput);
        ASSERT_EQ(chmod(dir.File("secret").c_str(), 0600), 0);
        ASSERT_EQ(symlink(dir.File("secret").c_str(), dir.File("CFG.RSP").c_str()), 0);
        START_ZEPH b = ZephBlock();
        const START_ZEPH asked = b;
        ParseConfig(&b, dir.path.c_str(), "CFG", rewrite ? RSP_REWRITE : RSP_READ, nullptr);
        EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE) << (rewrite ? "rewrite" : "read");
        EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
        EXPECT_EQ(cfgtest::FqcpAscii(b), cfgtest::FqcpAscii(asked)) << "values were read";
        EXPECT_EQ(cfgtest::ListDir(dir.path), (std::vector<std::string>{"CFG.RSP", "secret"}));
    }
}

// The same file reached as a regular file is taken, so only the link fails.
TEST(InputFile, LinkedDirectoryIsStillFollowed) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    WriteFile(dir.File("real/CFG.RSP"), kInput);
    ASSERT_EQ(symlink(dir.File("real").c_str(), dir.File("cfg").c_str()), 0);
    START_ZEPH b = ZephBlock();
    ParseConfig(&b, dir.File("cfg").c_str(), "CFG", RSP_REWRITE, nullptr);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_TRUE(cfgtest::Exists(dir.File("real/ZEPH.RSP")));
}

TEST(InputFile, ZephRspIsNoMoreReadableThanItsInput) {
    struct {
        mode_t input, mask, expect;
    } cases[] = {
        {0644, 022, 0644}, {0640, 022, 0640},
        {0600, 022, 0600}, {0644, 077, 0600}, // the umask still applies
        {0666, 002, 0664}, {0604, 022, 0604},
        {0444, 022, 0644},                    // the owner may write the file he made
        {0400, 022, 0600}, {0755, 022, 0644}, // no execute bits
    };
    for (const auto &c : cases) {
        TempDir dir;
        WriteFile(dir.File("CFG.RSP"), kInput);
        ASSERT_EQ(chmod(dir.File("CFG.RSP").c_str(), c.input), 0);
        // An earlier, more open ZEPH.RSP does not lend its mode either.
        WriteFile(dir.File("ZEPH.RSP"), "old\r\n");
        ASSERT_EQ(chmod(dir.File("ZEPH.RSP").c_str(), 0666), 0);
        START_ZEPH b = ZephBlock();
        mode_t old = umask(c.mask);
        ParseConfig(&b, dir.path.c_str(), "CFG", RSP_REWRITE, nullptr);
        umask(old);
        ASSERT_EQ(b.primary_rc, PRC_OK);
        EXPECT_EQ(ModeOf(dir.File("ZEPH.RSP")), c.expect)
            << std::oct << "input " << c.input << " umask " << c.mask;
        EXPECT_NE(ReadFile(dir.File("ZEPH.RSP")), "old\r\n");
    }
}

} // namespace
