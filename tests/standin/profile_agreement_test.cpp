// The stand-in node and the library read the profile QV.INI alike: for each
// profile, the configuration directory that the node reports (and zephctl
// shows) is the one that the library's lookup gives START_ZEPH, or none
// when the lookup fails.
#include <gtest/gtest.h>

#include <string.h>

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
