// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// manual_help, which takes each command's help text from the manual page:
// the first paragraph of its COMMANDS section, its markup rendered as
// plain text, on a small page of the test's own.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "tests/tools/cli_run.h"

namespace {

// Runs the manual_help program on a page written to a new temporary directory for each test, then
// compares its exit status and output. The page repeats the section name "fonts" before COMMANDS
// and puts "after" behind it, so a lookup that ignored the enclosing section would give itself
// away.
const char page[] = R"PAGE(.TH ZEPHCTL 1
.SH DESCRIPTION
.SS fonts
Not a command's: outside COMMANDS.
.SH COMMANDS
.SS fonts
Shows
.B zephctl start
and
.BR \-\-json ,
.RB [ \-\-dry\-run ]
at
.IR HOME /node.log
in \fBbold\fR and \fIitalic\fP, a back\eslash.
.\" a comment, not shown
.SS two paragraphs
The first.
.PP
The second, not taken.
.SS options end it
Before.
.TP
.B \-\-force
Not taken.
.SS quoted
.B "apply FILE \-\-dry\-run"
takes
.BR "a ""quoted"" word" " and more"
.SS with a block
Run it as:
.PP
.RS
eval "$(zephctl node init /tmp/node)"
.RE
.TP
Not taken.
.SS a long one
one two three four five six seven eight nine ten eleven twelve thirteen fourteen
fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two
.br
after a break
.SS node init
Makes a home.
.SH FILES
.SS after
Outside COMMANDS again.
)PAGE";

class ManualHelp : public ::testing::Test {
  protected:
    std::string path;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char dir[] = "/tmp/zeph-manual-help-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        path = std::string(dir) + "/zephctl.1";
        // The temporary stream closes at the end of the statement, so the whole page is on disk
        // before the program reads it.
        std::ofstream(path) << page;
    }
    // The file goes first because rmdir removes only an empty directory.
    void TearDown() override {
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    CliResult Show(const std::string &section) {
        return RunProgram(MANUAL_HELP_PATH, {"show", path, section});
    }
};

// Filled lines hold up to 80 columns: "one" to "fourteen" is exactly 80. The next line stops at
// 72, where "after" would still fit, so that break comes from .br. A .PP ends the text before an
// ordinary paragraph, but not before an indented .RS block.
TEST_F(ManualHelp, TakesTheFirstParagraphOfEachCommandAsPlainText) {
    struct Case {
        const char *section, *text;
    } cases[] = {
        {"fonts",
         "Shows zephctl start and --json, [--dry-run] at HOME/node.log in bold and italic,\n"
         "a back\\slash.\n"},
        {"two paragraphs", "The first.\n"},
        {"options end it", "Before.\n"},
        {"quoted", "apply FILE --dry-run takes a \"quoted\" word and more\n"},
        {"with a block", "Run it as:\n    eval \"$(zephctl node init /tmp/node)\"\n"},
        {"a long one", "one two three four five six seven eight nine ten eleven twelve thirteen "
                       "fourteen\nfifteen sixteen seventeen eighteen nineteen twenty twenty-one "
                       "twenty-two\nafter a break\n"},
        {"node init", "Makes a home.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        CliResult r = Show(c.section);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.text);
    }
}

TEST_F(ManualHelp, ASectionOutsideCommandsOrMissingHasNone) {
    for (const char *section : {"after", "no such command"}) {
        CliResult r = Show(section);
        EXPECT_EQ(r.exitCode, 1) << section;
        // The message is checked too, since status 1 alone would not tell a missing text from
        // another failure.
        EXPECT_NE(r.err.find("has no text for"), std::string::npos) << r.err;
    }
}

} // namespace
