// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// Reading a verb's event lines: the branch and the failure taken from them,
// lines that are not JSON left out, and the cause as the report words it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zephctl/report/verb_events.h"

using namespace zephctl;
using Json = nlohmann::ordered_json;

namespace {

// Ends in a comma, so what follows must be at least one more member for the line to be valid JSON.
const char head[] = R"("time":"2026-12-25T07:00:00.000001Z","pid":41,"verb":"START_ZEPH",)";

// Makes one whole event line: the opening brace, the shared members, those given, then the closing
// brace and the line feed that separates events.
std::string Line(const std::string &rest) {
    return std::string("{") + head + rest + "}\n";
}

// Two failures are given with different messages, and the first is the one kept; the second still
// counts among the five events.
TEST(VerbEvents, BranchAndFailureComeFromTheirEvents) {
    std::string text =
        Line(R"("event":"verb_start")") + Line(R"("event":"branch","branch":"compare")") +
        Line(R"("event":"failure","message":"first","file":"/c/BASE.RSP","line":4)") +
        Line(R"("event":"failure","message":"second")") +
        Line(R"("event":"verb_end","primary_rc":1,"secondary_rc":2,"ms":3)");
    VerbEvents v = ParseVerbEvents(text);
    EXPECT_TRUE(v.captured);
    EXPECT_EQ(v.events.size(), 5u);
    EXPECT_EQ(v.branch, LOOK_BRANCH_COMPARE);
    // Stops the test here if no failure was found, since the lookups by key below need an object.
    ASSERT_TRUE(v.failure.is_object());
    // The failure event whole, as the library wrote it.
    EXPECT_EQ(v.failure, v.events[2]);
    EXPECT_EQ(v.failure["message"], "first");
    // The pid comes from the shared start of the line, which shows that the failure keeps more
    // than its own members.
    EXPECT_EQ(v.failure["pid"], 41);
    EXPECT_EQ(v.malformedLines, 0u);
}

TEST(VerbEvents, ABytePastUtf8ComesBackAsTheByte) {
    // The library writes a byte of no character as its lone surrogate; the
    // event is kept (not counted malformed) with the byte itself.
    struct Case {
        const char *what, *json;
        std::string file;
    } cases[] = {
        {"a lone surrogate", R"("file":"/srv/\udcff/BASE.RSP")", "/srv/\xFF/BASE.RSP"},
        {"two in a row", R"("file":"\udcc3\udcff")", "\xC3\xFF"},
        {"a pair stays a character", R"("file":"\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"an escaped backslash is no escape", R"("file":"a\\udcff")", "a\\udcff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VerbEvents v =
            ParseVerbEvents(Line(std::string(R"("event":"failure","message":"m",)") + c.json));
        EXPECT_EQ(v.malformedLines, 0u);
        ASSERT_TRUE(v.failure.is_object());
        // Compared as a string, not as JSON: printing a JSON value that holds a byte outside UTF-8
        // would throw when the check fails.
        EXPECT_EQ(v.failure["file"].get<std::string>(), c.file);
        EXPECT_EQ(v.failure["message"], "m");
    }
}

// Blank lines count neither as events nor as malformed, and a last line without its line feed is
// still read. In the case of the cut line three are malformed: the cut one, the plain text, and
// "[1,2]", which is valid JSON but no object. The good line after them still sets the branch.
TEST(VerbEvents, OddStreams) {
    struct Case {
        const char *what;
        std::string text;
        size_t events, malformed;
        LOOK_BRANCH branch;
        bool failure;
    } cases[] = {
        {"nothing written", "", 0, 0, LOOK_BRANCH_NONE, false},
        {"blank lines", "\n \n\r\n", 0, 0, LOOK_BRANCH_NONE, false},
        {"no branch before a failure", Line(R"("event":"failure","message":"m")"), 1, 0,
         LOOK_BRANCH_NONE, true},
        {"last line without its end",
         Line(R"("event":"verb_start")") + "{\"event\":\"branch\",\"branch\":\"start\"}", 2, 0,
         LOOK_BRANCH_START, false},
        {"a cut line and text",
         "{\"event\":\"bra\nnot json\n[1,2]\n" + Line(R"("event":"branch","branch":"start")"), 1, 3,
         LOOK_BRANCH_START, false},
        {"CR LF line ends", "{\"event\":\"branch\",\"branch\":\"start\"}\r\n", 1, 0,
         LOOK_BRANCH_START, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VerbEvents v = ParseVerbEvents(c.text);
        EXPECT_EQ(v.events.size(), c.events);
        EXPECT_EQ(v.malformedLines, c.malformed);
        EXPECT_EQ(v.branch, c.branch);
        // Without a failure event the member is no object, which is how a caller tells the two
        // apart.
        EXPECT_EQ(v.failure.is_object(), c.failure);
    }
}

// Both forms carry the same details. The lines put each group on its own indented line; the
// summary puts the groups in one pair of brackets, with "; " between groups and ", " within one.
// So file and errno 37 give two lines, or "(file: /c; error: No locks available (errno 37))". The
// order is fixed, not the event's: the error comes before the host though the event names the host
// first. An errno of 0 without a text is still shown.
TEST(VerbEvents, TheCauseNamesWhatTheFailureGives) {
    struct Case {
        const char *failure;
        std::vector<std::string> lines;
        std::string summary;
    } cases[] = {
        {R"({"message":"a line of the response file has no end","file":"/c/BASE.RSP","line":12})",
         {"cause: a line of the response file has no end", "  file: /c/BASE.RSP, line 12"},
         "a line of the response file has no end (file: /c/BASE.RSP, line 12)"},
        {R"({"message":"the setup tool failed","program":"QVSETUP.EXE","exit_status":3})",
         {"cause: the setup tool failed", "  program: QVSETUP.EXE, exit status 3"},
         "the setup tool failed (program: QVSETUP.EXE, exit status 3)"},
        {R"({"message":"the node's start command was killed","program":"QVSTART","signal":9})",
         {"cause: the node's start command was killed", "  program: QVSTART, ended by signal 9"},
         "the node's start command was killed (program: QVSTART, ended by signal 9)"},
        {R"({"message":"cannot lock","file":"/c","errno":37,"error":"No locks available"})",
         {"cause: cannot lock", "  file: /c", "  error: No locks available (errno 37)"},
         "cannot lock (file: /c; error: No locks available (errno 37))"},
        {R"({"message":"not a valid name","field":"fqcp_name"})",
         {"cause: not a valid name", "  field: fqcp_name"},
         "not a valid name (field: fqcp_name)"},
        {R"({"message":"no address","host":"ws-h02","errno":0})",
         {"cause: no address", "  error: errno 0", "  host: ws-h02"},
         "no address (error: errno 0; host: ws-h02)"},
        {R"({"event":"failure"})", {"cause: the verb gave no reason"}, "the verb gave no reason"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        Json f = Json::parse(c.failure);
        EXPECT_EQ(CauseLines(f), c.lines);
        EXPECT_EQ(CauseSummary(f), c.summary);
    }
    // A null value means that there was no failure, so there is nothing to word; an object without
    // a message, as in the last case above, still gets a cause.
    EXPECT_TRUE(CauseLines(Json()).empty());
    EXPECT_EQ(CauseSummary(Json()), "");
}

} // namespace
