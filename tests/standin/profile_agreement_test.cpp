// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node and the library read the profile QV.INI alike: for each
// profile, the configuration directory that the node reports (and zephctl
// shows) is the one that the library's lookup gives START_ZEPH, or none
// when the lookup fails.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"
#include "standin/node_home.h"
#include "tests/standin/standin_support.h"

namespace {

struct ProfileCase {
    const char *label;
    std::string profile; // raw bytes
    const char *expect;  // the directory both report; "" for none
};

const std::string longValue(300, 'd');

const ProfileCase profileCases[] = {
    {"the first occurrence of the key's text counts, inside a longer key too",
     "OLDQVCONFIGPATH=/a\r\nQVCONFIGPATH=/b\r\n", "/a"},
    {"a key in small letters, the value's case kept", "qvconfigpath=/Node/Config\r\n",
     "/Node/Config"},
    {"a comment naming the key without '=' hides the key below it",
     "; QVCONFIGPATH is set below\r\nQVCONFIGPATH=/c\r\n", ""},
    {"blanks after '=' skipped, a tab kept", "QVCONFIGPATH = \t/tab\r\n", "\t/tab"},
    {"blanks at the end of the value kept", "QVCONFIGPATH=/trail  \r\n", "/trail  "},
    {"text between the key and '=' passed over", "QVCONFIGPATH dir=/word\r\n", "/word"},
    {"the last line without a carriage return", "X=1\r\nQVCONFIGPATH=/last", "/last"},
    {"lines ending in a line feed alone run on", "QVCONFIGPATH=/lf\nX=2\n", "/lf\nX=2\n"},
    {"an empty value names no directory", "QVCONFIGPATH=\r\n", ""},
    {"an empty profile", "", ""},
    {"a NUL ends the text", std::string("X=1\r\n\0QVCONFIGPATH=/n\r\n", 22), ""},
    {"a value longer than a path is never cut", "QVCONFIGPATH=/" + longValue + "\r\n", ""},
};

TEST(ProfileAgreement, NodeReportsTheDirectoryTheLibraryUses) {
    TempNodeHome home; // DPATH names it
    for (const ProfileCase &c : profileCases) {
        SCOPED_TRACE(c.label);
        {
            std::ofstream f(home.dir + "/QV.INI", std::ios::binary | std::ios::trunc);
            f << c.profile;
        }
        char libraryDir[ZEPH_PATH_MAX] = "";
        uint32_t rc = GetINIValue("QVCONFIGPATH", libraryDir);
        std::string library = rc == INI_OK ? libraryDir : "";

        NODE_STATUS status;
        ASSERT_EQ(GetNodeStatus(home.dir.c_str(), &status), NODE_HOME_OK);
        EXPECT_EQ(std::string(status.config_dir), library);
        EXPECT_EQ(library, c.expect);
    }
}

} // namespace

namespace {

// Both find the home along DPATH by the leaf's one search: an entry too
// long to be joined with QV.INI ends it for both, so the node never acts
// on the next entry's home while the library refuses the list.
TEST(ProfileAgreement, BothStopAtADpathEntryTooLongForTheProfile) {
    TempNodeHome other;
    std::string base = other.dir + "/";
    auto dirOfProfileLength = [&](size_t total) {
        std::string dir = base + std::string(total - base.size() - 7, 'd');
        EXPECT_TRUE(std::filesystem::create_directory(dir));
        std::ofstream(dir + "/QV.INI", std::ios::binary) << "QVCONFIGPATH=/deep\r\n";
        return dir;
    };
    const std::string fits = dirOfProfileLength(259), tooLong = dirOfProfileLength(260);
    struct {
        std::string dpath;
        std::string home; // what the node takes; "" none
    } cases[] = {
        {fits + ":" + other.dir, fits},
        {tooLong, ""},
        {tooLong + ":" + other.dir, ""},
        {"/nonexistent-zeph-home::" + tooLong + "/:" + other.dir, ""},
        {"/nonexistent-zeph-home:" + other.dir + ":" + tooLong, other.dir},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dpath.size() > 80 ? c.dpath.substr(c.dpath.size() - 80) : c.dpath);
        setenv("DPATH", c.dpath.c_str(), 1);
        char libraryDir[ZEPH_PATH_MAX] = "";
        uint32_t rc = GetINIValue("QVCONFIGPATH", libraryDir);
        char home[NODE_PATH_LEN] = "";
        int found = FindNodeHome(home, sizeof home);
        if (c.home.empty()) {
            EXPECT_EQ(rc, INI_READ_FAILED);
            EXPECT_EQ(found, NODE_HOME_BAD_ARGUMENT);
        } else {
            EXPECT_EQ(rc, INI_OK);
            ASSERT_EQ(found, NODE_HOME_OK);
            EXPECT_EQ(std::string(home), std::filesystem::canonical(c.home).string());
        }
    }
    setenv("DPATH", other.dir.c_str(), 1);
}

} // namespace
