// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node home: what InitNodeHome creates, what it refuses, ResetNode, and
// the state files' line format.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "standin/lu_store.h"
#include "standin/node_state.h"
#include "tests/standin/standin_support.h"

namespace {

TEST(NodeHome, InitCreatesProfileSampleConfigurationAndState) {
    TempNodeHome home("MYCFG");
    // The whole file is compared, so QV.INI must hold this one line and its CR LF; a second key
    // would fail here.
    EXPECT_EQ(ReadFile(home.dir + "/QV.INI"), "QVCONFIGPATH=" + home.configDir + "\r\n");

    std::string sample = ReadFile(home.configDir + "/MYCFG.RSP");
    // Fatal on purpose: on an empty string size() - 2 wraps around and substr would throw instead
    // of reporting a failure.
    ASSERT_FALSE(sample.empty());
    // CR LF lines throughout, the last one included.
    EXPECT_EQ(sample.substr(sample.size() - 2), "\r\n");
    // For "A\r\nB\n" this stops at i = 4, where the LF follows B. The i > 0 test keeps sample[i -
    // 1] in range when the first byte is an LF.
    for (size_t i = 0; i < sample.size(); ++i) {
        if (sample[i] == '\n') {
            ASSERT_TRUE(i > 0 && sample[i - 1] == '\r') << i;
        }
    }
    for (const char *text : {"LOCAL_CP = (", "NAME = ZEPHNET.STANDIN", "CP_ALIAS = STANDIN",
                             "SNA_DEFAULTS = (", "DEFAULT_ROUTING_PREFERENCE", "\r\n*"})
        EXPECT_NE(sample.find(text), std::string::npos) << text;
    // The leading LF limits the search to line starts, so KORVEL inside a line would not count.
    EXPECT_EQ(sample.find("\nKORVEL"), std::string::npos) << "START_ZEPH appends KORVEL";

    NODE_STATUS s;
    ASSERT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_OK);
    EXPECT_EQ(std::string(s.home), home.dir);
    EXPECT_EQ(std::string(s.config_dir), home.configDir);
    EXPECT_STREQ(s.default_config, "MYCFG");
    EXPECT_STREQ(s.prepared_config, "");
    EXPECT_STREQ(s.active_config, "");
    EXPECT_EQ(s.phase, NODE_PHASE_STOPPED);
    EXPECT_EQ(s.pid, 0);
}

TEST(NodeHome, InitAgainKeepsTheResponseFileAndTheDefinitions) {
    TempNodeHome home;
    std::string sample = home.configDir + "/SAMPLE.RSP";
    home.WriteConfig("SAMPLE.RSP", "edited\r\n");
    // Zeroed first, so the fields not filled in below reach DefineLocalLu as zeros.
    NODE_LOCAL_LU lu = {};
    strcpy(lu.lu_name, "LU1");
    strcpy(lu.lu_alias, "ALIAS1");
    ASSERT_EQ(DefineLocalLu(home.dir.c_str(), &lu), NODE_HOME_OK);

    // The second init names another configuration: the default moves to OTHER and OTHER.RSP is
    // written, while the edited SAMPLE.RSP and the defined LU must come through untouched.
    ASSERT_EQ(InitNodeHome(home.dir.c_str(), "OTHER"), NODE_HOME_OK);
    EXPECT_EQ(ReadFile(sample), "edited\r\n");
    EXPECT_FALSE(ReadFile(home.configDir + "/OTHER.RSP").empty());
    NODE_STATUS s;
    ASSERT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_OK);
    EXPECT_STREQ(s.default_config, "OTHER");
    std::vector<NODE_LOCAL_LU> lus;
    ASSERT_EQ(ListLocalLus(home.dir.c_str(), &lus), NODE_HOME_OK);
    EXPECT_EQ(lus.size(), 1u);
}

TEST(NodeHome, InitRefusesNamesAndDirectoriesTheNodeCannotUse) {
    TempNodeHome home;
    std::string base = home.dir + "/new";
    struct Case {
        std::string dir;
        const char *name;
    };
    // The 250 d's stay under the usual 255-byte limit for one path component, so it is the length
    // of the whole path that is refused.
    const Case cases[] = {
        {base, ""},
        {base, "NINECHARS"},
        {base, "ZEPH"},
        {base, "zeph"},
        {base, "A.B"},
        {base, "A/B"},
        {base, "A B"},
        {home.dir + "/a:b", "SAMPLE"},
        {home.dir + "/a\nb", "SAMPLE"},
        {home.dir + "/" + std::string(250, 'd'), "SAMPLE"}, // config path over 259
        {"", "SAMPLE"},
    };
    for (const Case &c : cases) {
        int rc = InitNodeHome(c.dir.c_str(), c.name);
        EXPECT_NE(rc, NODE_HOME_OK) << c.dir << " " << c.name;
        // The cases with a bad name share base, so a directory left by one would also fail those
        // after it. For the empty path exists() is false in any case.
        EXPECT_FALSE(std::filesystem::exists(c.dir)) << c.dir; // nothing of it stays
    }
    EXPECT_EQ(InitNodeHome(nullptr, "SAMPLE"), NODE_HOME_BAD_ARGUMENT);
    EXPECT_EQ(InitNodeHome(base.c_str(), nullptr), NODE_HOME_BAD_ARGUMENT);
    // Has to come last, because it succeeds and creates base, which the loop expects to be absent.
    EXPECT_EQ(InitNodeHome(base.c_str(), "$@#_-a9"), NODE_HOME_OK);
}

TEST(NodeHome, QueriesOnADirectoryThatIsNoHome) {
    TempNodeHome home;
    // A path inside a real home: the queries must not climb to the parent and answer for it.
    std::string none = home.dir + "/config";
    NODE_STATUS s;
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NodePartnerLu> partners;
    EXPECT_EQ(GetNodeStatus(none.c_str(), &s), NODE_HOME_NOT_FOUND);
    EXPECT_EQ(ListLocalLus(none.c_str(), &locals), NODE_HOME_NOT_FOUND);
    EXPECT_EQ(ListPartnerLus(none.c_str(), &partners), NODE_HOME_NOT_FOUND);
    EXPECT_EQ(ResetNode(none.c_str()), NODE_HOME_NOT_FOUND);
}

TEST(NodeHome, ResetErasesPreparedStateButKeepsTheDefault) {
    TempNodeHome home;
    // ZEPH can be prepared, although InitNodeHome refuses it as the default name.
    ASSERT_EQ(SetPreparedConfig(home.dir.c_str(), "ZEPH", "/x/ZEPH.RSP"), NODE_HOME_OK);
    ASSERT_EQ(ResetNode(home.dir.c_str()), NODE_HOME_OK);
    NODE_STATUS s;
    ASSERT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_OK);
    EXPECT_STREQ(s.prepared_config, "");
    EXPECT_STREQ(s.prepared_file, "");
    EXPECT_STREQ(s.default_config, "SAMPLE");
}

TEST(NodeHome, CorruptStateIsReportedNotGuessed) {
    TempNodeHome home;
    // In order: no final newline, two records, an escape that is not hex, no equals sign, and a
    // well-formed record whose name is too long (11 characters).
    const char *bad[] = {"default=SAMPLE", "default=SAMPLE\nsecond=record\n", "default=%ZZ\n",
                         "no-equals\n", "default=TOOLONGNAME\n"};
    for (const char *text : bad) {
        {
            // The inner block closes the stream, which flushes the text before GetNodeStatus reads
            // it; trunc drops the previous case.
            std::ofstream f(home.dir + "/state/node.cfg", std::ios::binary | std::ios::trunc);
            f << text;
        }
        NODE_STATUS s;
        EXPECT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_CORRUPT) << text;
    }
}

TEST(StateRecord, AnyBytesSurviveTheLineFormat) {
    STATE_RECORD r;
    r["plain"] = "ABC";
    // The length is given because a plain C string would end at the NUL, after 12 bytes.
    r["odd"] = std::string("a b%c=d\te\r\nf\0g\x7F\xFF", 15);
    r["empty"] = "";
    std::string line = FormatStateLine(r);
    // The search set needs its length too, as its last byte is a NUL. The formatted line carries
    // no newline of its own.
    EXPECT_EQ(line.find_first_of(std::string("\n\r\t\0", 4)), std::string::npos) << line;
    STATE_RECORD back;
    ASSERT_EQ(ParseStateLine(line, &back), 0) << line;
    // Also proves that an empty value is legal, whereas an empty key ("=v") is refused below.
    EXPECT_EQ(back, r);

    // A cut-off escape, a non-hex escape, an upper-case key, an empty key, a duplicate key, a bare
    // equals sign in a value and a doubled space are each refused.
    for (const char *bad :
         {"novalue", "k=%4", "k=%G0", "K=upper", "=v", "k=1 k=2", "k=a=b", "k=1  j=2"})
        EXPECT_EQ(ParseStateLine(bad, &back), -1) << bad;
}

} // namespace

// Missing parents are made (mode 0755 under the umask) and listed, the
// outermost first, before what the home holds.
TEST(NodeHome, InitMakesMissingParentsAndListsThem) {
    TempNodeHome root;
    std::string top = root.dir + "/srv", dir = top + "/zeph/node";
    // Pins the mask so that the 0755 check does not depend on the caller's; under 077 the parents
    // would come out as 0700.
    mode_t old = umask(022);
    std::vector<std::string> created;
    int rc = InitNodeHome(dir.c_str(), "SAMPLE", &created);
    // Restored before the first ASSERT, which could leave the test early and pass the changed mask
    // on to later tests in this process.
    umask(old);
    ASSERT_EQ(rc, NODE_HOME_OK);
    // At least three, since the home's own contents may follow; fatal because the next lines index
    // the vector.
    ASSERT_GE(created.size(), 3u);
    EXPECT_EQ(created[0], top);
    EXPECT_EQ(created[1], top + "/zeph");
    EXPECT_EQ(created[2], dir);
    for (const std::string &d : {top, top + "/zeph"}) {
        struct stat st;
        ASSERT_EQ(stat(d.c_str(), &st), 0);
        // The mask drops the file type bits but keeps set-id and sticky bits, so a stray one would
        // show.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << d;
    }
    EXPECT_TRUE(std::filesystem::exists(dir + "/QV.INI"));
}

// The directory's entries, names and kinds.
static std::vector<std::string> Entries(const std::string &dir) {
    std::vector<std::string> names;
    // Iteration order is unspecified, hence the sort. A link to a directory gets the slash too but
    // is not descended into. File contents are not compared.
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(e.path().string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// An init that fails half way removes what it made: the directory holds
// what it held before, nothing more.
TEST(NodeHome, FailedInitLeavesWhatItFound) {
    TempNodeHome root;
    struct {
        const char *label;
        // Returns void because ASSERT_EQ needs that; a failure inside ends only the lambda, not
        // the test.
        std::function<void(const std::string &)> plant;
    } cases[] = {
        {"a file named state", [](const std::string &d) { std::ofstream(d + "/state") << "x"; }},
        {"a link named state",
         [](const std::string &d) { ASSERT_EQ(symlink("/tmp", (d + "/state").c_str()), 0); }},
        {"a file named config", [](const std::string &d) { std::ofstream(d + "/config") << "x"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::string dir = root.dir + "/busy";
        // Clears the previous case. A planted link is itself removed, not the /tmp it points to.
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        std::ofstream(dir + "/notes.txt") << "kept";
        c.plant(dir);
        // Taken after planting, so the obstacle and notes.txt both count as things that must
        // remain.
        std::vector<std::string> before = Entries(dir);
        std::vector<std::string> created;
        EXPECT_NE(InitNodeHome(dir.c_str(), "SAMPLE", &created), NODE_HOME_OK);
        EXPECT_TRUE(created.empty());
        EXPECT_EQ(Entries(dir), before);
    }
    // A home refused once it is made (its configuration path is too long)
    // takes the parents made for it along.
    std::string deep = root.dir + "/new/" + std::string(250, 'd');
    EXPECT_EQ(InitNodeHome(deep.c_str(), "SAMPLE"), NODE_HOME_BAD_ARGUMENT);
    // Checks the parent rather than deep, since removing only the innermost directory would leave
    // "new" behind.
    EXPECT_FALSE(std::filesystem::exists(root.dir + "/new"));
}
