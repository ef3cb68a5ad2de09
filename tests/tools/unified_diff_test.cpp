// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The in-process unified diff, of texts in memory and of files read a line
// at a time: known cases in the form diff -u gives, and random texts whose
// diff, applied to the first, gives the second.
#include "tools/zephctl/start/unified_diff.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <random>
#include <sstream>
#include <vector>

using zephctl::StreamUnifiedDiff;
using zephctl::UnifiedDiff;

namespace {

// The diff of two texts as files read a line at a time.
std::string Streamed(const std::string &a, const std::string &b, size_t window = 256) {
    FILE *fa = fmemopen(const_cast<char *>(a.data()), a.size(), "r");
    FILE *fb = fmemopen(const_cast<char *>(b.data()), b.size(), "r");
    // fmemopen of nothing fails: an empty text is an empty file.
    if (!fa) fa = fopen("/dev/null", "r");
    if (!fb) fb = fopen("/dev/null", "r");
    std::string diff, why;
    EXPECT_TRUE(StreamUnifiedDiff(fa, fb, "x", "y", &diff, &why, 3, window)) << why;
    fclose(fa);
    fclose(fb);
    return diff;
}

struct KnownCase {
    const char *before, *after, *diff;
};

} // namespace

TEST(UnifiedDiff, KnownCases) {
    KnownCase cases[] = {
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
    for (const KnownCase &c : cases) {
        EXPECT_EQ(UnifiedDiff(c.before, c.after, "x", "y"), c.diff) << c.before << "|" << c.after;
        EXPECT_EQ(Streamed(c.before, c.after), c.diff) << c.before << "|" << c.after;
    }
    // Read from files, CR LF is a line end, as the node's reader takes it.
    EXPECT_EQ(Streamed("a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n"),
              UnifiedDiff("a\nb\nc\n", "a\nB\nc\n", "x", "y"));
}

namespace {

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
    // Each hunk's line counts as its header gives them.
    long wantA = 0, wantB = 0;
    auto counts = [](const std::string &range) {
        size_t comma = range.find(',');
        return comma == std::string::npos ? 1L : std::stol(range.substr(comma + 1));
    };
    for (size_t i = 2; i < d.size(); i++) {
        const std::string &l = d[i];
        if (l.rfind("@@ -", 0) == 0) {
            EXPECT_EQ(wantA, 0) << l;
            EXPECT_EQ(wantB, 0) << l;
            size_t plus = l.find(" +");
            wantA = counts(l.substr(4, plus - 4));
            wantB = counts(l.substr(plus + 2, l.find(" @@") - plus - 2));
        }
        if (l[0] == ' ' || l[0] == '-') wantA--;
        if (l[0] == ' ' || l[0] == '+') wantB--;
        if (l.rfind("@@ -", 0) == 0) {
            size_t start = std::stoul(l.substr(4));
            size_t comma = l.find(',', 4), space = l.find(' ', 4);
            bool empty = comma < space && l.substr(comma + 1, space - comma - 1) == "0";
            size_t first = empty ? start : start - 1;
            while (at < first)
                out.push_back(a[at++]);
            continue;
        }
        if (l[0] == ' ') {
            EXPECT_EQ(a.at(at), l.substr(1));
            out.push_back(a[at++]);
        } else if (l[0] == '-') {
            EXPECT_EQ(a.at(at), l.substr(1));
            at++;
        } else if (l[0] == '+') {
            out.push_back(l.substr(1));
        }
    }
    EXPECT_EQ(wantA, 0) << diff;
    EXPECT_EQ(wantB, 0) << diff;
    while (at < a.size())
        out.push_back(a[at++]);
    std::string s;
    for (const std::string &l : out)
        s += l + "\n";
    return s;
}

} // namespace

TEST(UnifiedDiff, AppliedItGivesTheSecondText) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; round++) {
        auto text = [&rng] {
            std::string s;
            int n = (int)(rng() % 30);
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
        // Read a line at a time, with a window too small for most changes:
        // still a diff that gives the second text.
        for (size_t window : {4u, 8u, 256u}) {
            std::string streamed = Streamed(a, b, window);
            EXPECT_EQ(Apply(a, streamed), b) << window << " a:\n"
                                             << a << "b:\n"
                                             << b << "diff:\n"
                                             << streamed;
        }
    }
}

// A rewrite's changes (a few lines replaced, a section added) in a long
// file: read a line at a time, the same diff as in memory.
TEST(UnifiedDiff, StreamedRewriteIsTheDiffInMemory) {
    std::string before, after;
    for (int i = 0; i < 5000; i++) {
        std::string line = "KEY_" + std::to_string(i % 7) + " = " + std::to_string(i) + "\n";
        before += line;
        if (i == 10)
            after += "NAME = NETA.CP1\n";
        else if (i == 2500)
            after += line + "KORVEL = (\n  A = 1\n  B = 2\n)\n";
        else if (i != 4000)
            after += line;
    }
    std::string streamed = Streamed(before, after);
    EXPECT_EQ(streamed, UnifiedDiff(before, after, "x", "y"));
    EXPECT_EQ(Apply(before, streamed), after);
}
