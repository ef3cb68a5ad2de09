// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// QVSETUP.EXE: a well-formed response file with a valid LOCAL_CP NAME and a
// KORVEL section is accepted and becomes the prepared configuration; every
// fault gives its code and one line on stderr.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "standin/node_codes.h"
#include "standin/node_home.h"
#include "tests/standin/standin_support.h"

namespace {

// Every line gets the line end, the last one too, so text appended to the result starts a line of
// its own. A case that needs an unfinished last line adds it after the call.
std::string Lines(std::initializer_list<const char *> lines, const char *end = "\r\n") {
    std::string s;
    for (const char *l : lines)
        s += std::string(l) + end;
    return s;
}

// Runs the setup in its accepted form, with the path directly after /R. The child finds the node
// home through the DPATH that TempNodeHome has set.
ProgramResult RunSetup(const std::string &path) {
    return RunProgram({NodeProgram("QVSETUP.EXE"), "/R", path, "/Q"});
}

// Reads the record kept in the home, which shows whether a setup run changed what counts as
// prepared.
NODE_STATUS Status(const TempNodeHome &home) {
    NODE_STATUS s;
    EXPECT_EQ(GetNodeStatus(home.dir.c_str(), &s), NODE_HOME_OK);
    return s;
}

TEST(Qvsetup, AcceptsTheSampleWithKorvelAndRecordsItAsPrepared) {
    TempNodeHome home;
    std::string sample = ReadFile(home.configDir + "/SAMPLE.RSP");
    std::string path = home.WriteConfig("ZEPH.RSP", SampleWithKorvel(sample));
    ProgramResult r = RunSetup(path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "") << "/Q is quiet";
    NODE_STATUS s = Status(home);
    EXPECT_STREQ(s.prepared_config, "ZEPH");
    // The record keeps both forms: the bare name ZEPH above and here the whole path as it was
    // passed to /R.
    EXPECT_EQ(std::string(s.prepared_file), path);
}

TEST(Qvsetup, TheSampleAloneLacksKorvel) {
    TempNodeHome home;
    ProgramResult r = RunSetup(home.configDir + "/SAMPLE.RSP");
    // Cases in the table below show that a bad LOCAL_CP is reported as such, so this code also
    // means that the sample's own LOCAL_CP is in order and only KORVEL has to be added.
    EXPECT_EQ(r.exitCode, SETUP_EXIT_NO_KORVEL);
    EXPECT_EQ(CountLines(r.err), 1u) << r.err;
    EXPECT_STREQ(Status(home).prepared_config, "") << "a rejected file is not prepared";
}

// exitCode also fixes the expected output: 0 means nothing on stderr, and any other code, the
// warning included, means exactly one line.
struct SetupCase {
    const char *what;
    std::string text;
    int exitCode;
};

TEST(Qvsetup, ChecksLinesSectionsAndTheControlPointName) {
    // These fragments are combined into sections: cp, sna and korvel each open one, and close ends
    // the innermost open section.
    const char *cp = "LOCAL_CP = (";
    const char *name = "  NAME = NETA.CP1";
    const char *close = ")";
    const char *korvel = "KORVEL = (";
    const char *sna = "SNA_DEFAULTS = (";
    // This text passes without even a warning, so in the cases that append to it the added line
    // alone decides the result.
    std::string good = Lines({cp, name, close, sna, close, korvel, close});
    // Sections count only at the outermost level: a nested LOCAL_CP or KORVEL is treated as
    // absent, yet a NAME nested inside LOCAL_CP is still checked. The limits are tested from both
    // sides: ABCDEFGH.IJKLMNOP has 8 + 1 + 8 = 17 characters and passes, one more fails; a line of
    // 383 characters without its line end passes, 384 fails. Errors outrank the missing
    // SNA_DEFAULTS warning, as several faulty rows lack that section too. The NUL row gives its
    // length, 7, because a plain C string would end at the NUL.
    const SetupCase cases[] = {
        {"well formed", good, 0},
        {"LF line ends", Lines({cp, name, close, sna, close, korvel, close}, "\n"), 0},
        {"keywords in any case, comments and blank lines",
         Lines({"* comment", "", "local_cp=(", "  ; NAME = bad name", "  name=NETA.CP1", ")", sna,
                close, "Korvel = (", ")"}),
         0},
        {"NAME of another section, nested",
         Lines({"X = (", "  NAME = ignored.here", "  Y = (", "    KORVEL = (", "  )", "  )", ")",
                cp, name, close, sna, close, korvel, close}),
         0},
        {"NAME nested within LOCAL_CP counts",
         Lines({cp, name, "  X = (", "    NAME = bad.name", "  )", close, korvel, close}),
         SETUP_EXIT_BAD_LOCAL_CP},
        {"NAME of 17 characters",
         Lines({cp, "  NAME = ABCDEFGH.IJKLMNOP", close, sna, close, korvel, close}), 0},
        {"no SNA_DEFAULTS is a warning", Lines({cp, name, close, korvel, close}),
         SETUP_EXIT_WARNINGS},
        {"')' closes nothing", good + Lines({close}), SETUP_EXIT_MALFORMED},
        {"section left open", Lines({cp, name, close, korvel}), SETUP_EXIT_MALFORMED},
        {"last line without line end", good + "X = 1", SETUP_EXIT_MALFORMED},
        {"NUL byte", good + std::string("X = \0\r\n", 7), SETUP_EXIT_MALFORMED},
        {"line of 383 characters", good + std::string(383, 'X') + "\r\n", 0},
        {"line of 384 characters", good + std::string(384, 'X') + "\r\n", SETUP_EXIT_MALFORMED},
        {"no LOCAL_CP", Lines({sna, close, korvel, close}), SETUP_EXIT_BAD_LOCAL_CP},
        {"LOCAL_CP without NAME", Lines({cp, "  CP_ALIAS = CP1", close, korvel, close}),
         SETUP_EXIT_BAD_LOCAL_CP},
        {"NAME without dot", Lines({cp, "  NAME = NETACP1", close, korvel, close}),
         SETUP_EXIT_BAD_LOCAL_CP},
        {"NAME in small letters", Lines({cp, "  NAME = neta.cp1", close, korvel, close}),
         SETUP_EXIT_BAD_LOCAL_CP},
        {"NAME with a wildcard", Lines({cp, "  NAME = NETA.CP*", close, korvel, close}),
         SETUP_EXIT_BAD_LOCAL_CP},
        {"NAME of 18 characters", Lines({cp, "  NAME = ABCDEFGH.IJKLMNOPQ", close, korvel, close}),
         SETUP_EXIT_BAD_LOCAL_CP},
        {"LOCAL_CP nested in another section",
         Lines({"X = (", cp, name, close, close, korvel, close}), SETUP_EXIT_BAD_LOCAL_CP},
        {"KORVEL nested in another section",
         Lines({cp, name, close, "X = (", korvel, close, close}), SETUP_EXIT_NO_KORVEL},
        {"no KORVEL", Lines({cp, name, close, sna, close}), SETUP_EXIT_NO_KORVEL},
        {"empty file", "", SETUP_EXIT_BAD_LOCAL_CP},
    };
    TempNodeHome home;
    // One home serves all rows. WriteConfig truncates CASE.RSP each time, so no row sees text from
    // the one before.
    for (const SetupCase &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramResult r = RunSetup(home.WriteConfig("CASE.RSP", c.text));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(CountLines(r.err), c.exitCode == 0 ? 0u : 1u) << r.err;
    }
}

TEST(Qvsetup, WrongArgumentsGiveTheUsageLine) {
    TempNodeHome home;
    std::string path =
        home.WriteConfig("ZEPH.RSP", SampleWithKorvel(ReadFile(home.configDir + "/SAMPLE.RSP")));
    // These lists cover missing, surplus, repeated and unknown arguments. Where a path is given it
    // names an acceptable file, so only the form of the call is at fault.
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"/R"},
        {"/Q"},
        {path, "/Q"},
        {"/R", path, "/Q", "extra"},
        {"/R", path, "/R", path},
        {"/X", path},
    };
    for (const auto &args : calls) {
        std::vector<std::string> argv = {NodeProgram("QVSETUP.EXE")};
        argv.insert(argv.end(), args.begin(), args.end());
        ProgramResult r = RunProgram(argv);
        EXPECT_EQ(r.exitCode, NODE_EXIT_USAGE) << args.size();
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(r.err.rfind("usage: QVSETUP.EXE", 0), 0u) << r.err;
        EXPECT_EQ(CountLines(r.err), 1u);
    }
}

TEST(Qvsetup, MissingFileBadNameAndNoNodeHome) {
    TempNodeHome home;
    ProgramResult missing = RunSetup(home.configDir + "/NONE.RSP");
    EXPECT_EQ(missing.exitCode, SETUP_EXIT_UNREADABLE);
    EXPECT_EQ(CountLines(missing.err), 1u);

    std::string text = SampleWithKorvel(ReadFile(home.configDir + "/SAMPLE.RSP"));
    // The same text is accepted under the name ZEPH.RSP in the first test, so the 11 characters
    // before the extension are the only fault.
    ProgramResult longName = RunSetup(home.WriteConfig("TOOLONGNAME.RSP", text));
    EXPECT_EQ(longName.exitCode, SETUP_EXIT_BAD_NAME);
    EXPECT_EQ(CountLines(longName.err), 1u);

    std::string path = home.WriteConfig("ZEPH.RSP", text);
    // The file exists and is well formed; only the search for the home can fail. DPATH is put back
    // before the checks, so the rest of the test has its home again.
    setenv("DPATH", "/nonexistent-zeph-home", 1);
    ProgramResult noHome = RunSetup(path);
    setenv("DPATH", home.dir.c_str(), 1);
    EXPECT_EQ(noHome.exitCode, NODE_EXIT_NO_HOME);
    EXPECT_EQ(CountLines(noHome.err), 1u);
}

} // namespace
