// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The settings of /etc/default/zeph as systemd reads an EnvironmentFile:
// what zephctl takes from it must be what the service gets.
#include <cctype>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tools/zephctl/cli/environment_file.h"

namespace {

using Settings = std::map<std::string, std::string>;

// Checks ReadEnvironmentText against a table of file texts, each with the settings it must yield.
// Every row of cases becomes one test of EnvironmentFileTest, named after its description. The
// text is passed as a string, so no file is read.
struct Case {
    const char *what;
    std::string text;
    // The complete result: a setting too many fails as much as one missing, and an empty map means
    // nothing may be taken.
    Settings settings;
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failed case
// in place of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.what;
}

class EnvironmentFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(EnvironmentFileTest, ReadsAsSystemdDoes) {
    EXPECT_EQ(zephctl::ReadEnvironmentText(GetParam().text), GetParam().settings);
}

const Case cases[] = {
    {"plain", "DPATH=/var/lib/zeph\n", {{"DPATH", "/var/lib/zeph"}}},
    {"no final line end", "DPATH=/srv/a", {{"DPATH", "/srv/a"}}},
    {"comments and blank lines", "# DPATH=/no\n\n; DPATH=/neither\n  \nA=1\n", {{"A", "1"}}},
    {"a comment continued by a backslash", "# note \\\nDPATH=/no\nB=2\n", {{"B", "2"}}},
    {"a hash inside a value is no comment", "A=x#y\n", {{"A", "x#y"}}},
    {"blanks around the name and the value", "  DPATH \t=  /srv/a  \t\n", {{"DPATH", "/srv/a"}}},
    {"blanks inside an unquoted value stay", "A=a  b\n", {{"A", "a  b"}}},
    {"double quotes", "A=\"/srv/my node\"\n", {{"A", "/srv/my node"}}},
    {"double quotes escape only \" \\ ` $",
     "A=\"q\\\" b\\\\ c\\$ d\\n\"\n",
     {{"A", "q\" b\\ c$ d\\n"}}},
    {"single quotes keep everything", "A='x \\\" $B'\n", {{"A", "x \\\" $B"}}},
    {"quoted parts join", "A=\"a b\"'c d'e\n", {{"A", "a bc de"}}},
    {"a quote inside an unquoted value is kept", "A=a\"b\n", {{"A", "a\"b"}}},
    {"a backslash takes the next character", "A=a\\ \\#b\n", {{"A", "a #b"}}},
    {"continued by a backslash", "DPATH=/srv/a:\\\n/srv/b\n", {{"DPATH", "/srv/a:/srv/b"}}},
    {"continued inside double quotes", "A=\"a\\\nb\"\n", {{"A", "ab"}}},
    {"a quoted value over two lines", "A='a\nb'\nB=1\n", {{"A", "a\nb"}, {"B", "1"}}},
    {"an escaped trailing blank stays", "A=a\\ \n", {{"A", "a "}}},
    {"CRLF lines", "A=1\r\nDPATH=/srv/a\r\n", {{"A", "1"}, {"DPATH", "/srv/a"}}},
    {"empty value", "DPATH=\n", {{"DPATH", ""}}},
    {"no expansion", "A=$HOME/x ${B}\n", {{"A", "$HOME/x ${B}"}}},
    {"the later assignment wins", "DPATH=/a\nDPATH=/b\n", {{"DPATH", "/b"}}},
    {"a line without '=' is passed over", "DPATH\nB=2\n", {{"B", "2"}}},
    {"names that are no variable names", "1A=x\nA-B=y\nexport C=z\nD=ok\n", {{"D", "ok"}}},
    {"an open quote ends with the text", "A=\"abc", {{"A", "abc"}}},
    {"empty text", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentFileTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "CRLF lines" becomes CRLF_lines. Names must be unique: two
                             // descriptions that differ only in punctuation would collide.
                             std::string name;
                             for (const char *c = info.param.what; *c; c++)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

} // namespace
