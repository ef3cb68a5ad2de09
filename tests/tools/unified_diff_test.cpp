// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The in-process unified diff: known cases in the form diff -u gives, and
// random texts whose diff, applied to the first, gives the second.
#include "tools/zephctl/start/unified_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

using zephctl::UnifiedDiff;

// With equal texts the diff is empty, without even the two name lines. A range of one line is
// written without its count, and an empty one as start and zero, so adding a line to an empty text
// gives "@@ -0,0 +1 @@".
TEST(UnifiedDiff, KnownCases) {
    struct Case {
        const char *before, *after, *diff;
    } cases[] = {
        {"a\nb\nc\n", "a\nb\nc\n", ""},
        {"a\nb\nc\n", "a\nB\nc\n", "--- x\n+++ y\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
        {"", "a\n", "--- x\n+++ y\n@@ -0,0 +1 @@\n+a\n"},
        {"a\n", "", "--- x\n+++ y\n@@ -1 +0,0 @@\n-a\n"},
        {"a\nb", "a\nb\n",
         "--- x\n+++ y\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        // Changes more than six lines apart make two hunks.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "0\n2\n3\n4\n5\n6\n7\n8\n9\nX\n",
         "--- x\n+++ y\n@@ -1,4 +1,4 @@\n-1\n+0\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n "
         "9\n-10\n+X\n"},
        // At most six apart: one.
        {"1\n2\n3\n4\n5\n6\n7\n8\n", "0\n2\n3\n4\n5\n6\n7\nX\n",
         "--- x\n+++ y\n@@ -1,8 +1,8 @@\n-1\n+0\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+X\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnifiedDiff(c.before, c.after, "x", "y"), c.diff) << c.before << "|" << c.after;
}

namespace {

// Drops the line ends, so "a\nb" and "a\nb\n" give the same two lines; an empty text gives none.
std::vector<std::string> Lines(const std::string &s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// Applies a diff of texts whose lines all end in '\n'.
std::string Apply(const std::string &before, const std::string &diff) {
    std::vector<std::string> a = Lines(before), d = Lines(diff), out;
    size_t at = 0;
    // Starts at 2 to pass over the "---" and "+++" lines, which would otherwise be taken for a
    // removal and an addition.
    for (size_t i = 2; i < d.size(); i++) {
        const std::string &l = d[i];
        if (l.rfind("@@ -", 0) == 0) {
            size_t start = std::stoul(l.substr(4));
            size_t comma = l.find(',', 4), space = l.find(' ', 4);
            // The comma counts only if it comes before the space that ends the first range: in "@@
            // -1 +0,0 @@" it belongs to the second range, so the first is not empty.
            bool empty = comma < space && l.substr(comma + 1, space - comma - 1) == "0";
            // A start is a line number from 1, so start - 1 lines come before the hunk. An empty
            // range names the line it follows instead: "-3,0" copies three lines first, "-3" only
            // two.
            size_t first = empty ? start : start - 1;
            while (at < first)
                out.push_back(a[at++]);
            continue;
        }
        if (l[0] == ' ') {
            // The kept line must match the first text as well, so a hunk at the wrong place fails
            // here; at() throws if the diff runs past the end.
            EXPECT_EQ(a.at(at), l.substr(1));
            out.push_back(a[at++]);
        } else if (l[0] == '-') {
            EXPECT_EQ(a.at(at), l.substr(1));
            at++;
        } else if (l[0] == '+') {
            out.push_back(l.substr(1));
        }
    }
    // What follows the last hunk is in no hunk and is copied as it stands.
    while (at < a.size())
        out.push_back(a[at++]);
    std::string s;
    for (const std::string &l : out)
        s += l + "\n";
    return s;
}

} // namespace

TEST(UnifiedDiff, AppliedItGivesTheSecondText) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; round++) {
        auto text = [&rng] {
            std::string s;
            int n = (int)(rng() % 30);
            // Up to 29 lines of only four letters repeat often, which gives the diff many possible
            // matches to choose from.
            for (int i = 0; i < n; i++)
                s += std::string(1, (char)('a' + rng() % 4)) + "\n";
            return s;
        };
        std::string a = text(), b = text();
        std::string d = UnifiedDiff(a, b, "a", "b");
        if (a == b) {
            EXPECT_EQ(d, "");
            continue;
        }
        EXPECT_EQ(Apply(a, d), b) << "a:\n" << a << "b:\n" << b << "diff:\n" << d;
    }
}
