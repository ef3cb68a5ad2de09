// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The path-list walk: the entries of a ':'-separated list in order, empty
// entries passed over, and joins that fail rather than cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/path_list.h"

namespace {

std::vector<std::string> Entries(const char *list) {
    std::vector<std::string> out;
    const char *dir;
    size_t len;
    for (const char *cursor = list; NextPathEntry(&cursor, &dir, &len);)
        out.emplace_back(dir, len);
    return out;
}

TEST(PathList, EntriesInOrderWithoutEmptyOnes) {
    struct Case {
        const char *list;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {":", {}},
        {":::", {}},
        {"/a", {"/a"}},
        {"/a:/b", {"/a", "/b"}},
        {":/a::/b:", {"/a", "/b"}},
        {".:rel/dir:/abs/", {".", "rel/dir", "/abs/"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Entries(c.list), c.entries) << '"' << c.list << '"';
    EXPECT_TRUE(Entries(nullptr).empty());
}

TEST(PathList, JoinPutsOneSlashAndNeverCuts) {
    char path[16];
    EXPECT_EQ(JoinPathEntry(path, sizeof path, "/a", 2, "QV.INI"), 0);
    EXPECT_STREQ(path, "/a/QV.INI");
    EXPECT_EQ(JoinPathEntry(path, sizeof path, "/a/", 3, "QV.INI"), 0);
    EXPECT_STREQ(path, "/a/QV.INI");
    // Only dirLen bytes of the entry count: the rest of the list stays out.
    EXPECT_EQ(JoinPathEntry(path, sizeof path, "/a:/b", 2, "X"), 0);
    EXPECT_STREQ(path, "/a/X");
    // 15 characters fit 16 bytes; 16 do not, and nothing cut is left.
    EXPECT_EQ(JoinPathEntry(path, sizeof path, "/0123456", 8, "789abc"), 0);
    EXPECT_STREQ(path, "/0123456/789abc");
    EXPECT_EQ(JoinPathEntry(path, sizeof path, "/0123456", 8, "789abcd"), 1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(JoinPathEntry(path, 0, "/a", 2, "b"), 1);
}

} // namespace
