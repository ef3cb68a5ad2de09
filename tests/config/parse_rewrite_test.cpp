// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ParseConfig in rewrite mode: the file copied line by line with the ZEPH
// values put in, the missing lines added, and the result put in place of
// ZEPH.RSP.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "config/config.h"
#include "config/parse_state.h"
#include "tests/support/config_test_util.h"
#include "tests/support/services_fixture.h"

namespace {

using cfgtest::AppendedForZephBlock;
using cfgtest::CrLf;
using cfgtest::Field;
using cfgtest::Padded;
using cfgtest::ReadFile;
using cfgtest::TempDir;
using cfgtest::WriteFile;
using cfgtest::ZephBlock;

// Each test writes an input file, has it rewritten from a block, and compares the resulting
// ZEPH.RSP byte for byte or by its lines. RunRewrite does the common part and gathers the block,
// the new file and the directory listing while the directory still exists; ExpectSuccess then
// checks the codes, the output name and the listing. A table covers the line rules with the
// default block, and the later tests cover other field values, replacing files, permissions,
// reading by lines and a separate output directory. The permission test changes the process umask
// and the line-reading test swaps service functions, so both must put things back.
struct Rewrite {
    // Holds the return codes after the parse, not just the values that went in.
    START_ZEPH block;
    std::string zephRsp;
    std::vector<std::string> files;
};

// Rewrites dir/CFG.RSP (given as is) from block.
Rewrite RunRewrite(const TempDir &dir, const std::string &inputBytes,
                   const START_ZEPH &block = ZephBlock()) {
    // The bytes are written unchanged, so a caller that wants CR LF line ends must apply CrLf
    // first.
    WriteFile(dir.File("CFG.RSP"), inputBytes);
    // The parse works on a copy, which leaves the caller's block usable for comparison afterwards.
    Rewrite r{block, "", {}};
    // A name as the last argument, in place of nullptr, selects rewrite mode.
    cfgtest::ParseKept(&r.block, dir.path.c_str(), "CFG", "ZEPH");
    r.zephRsp = ReadFile(dir.File("ZEPH.RSP"));
    r.files = cfgtest::ListDir(dir.path);
    return r;
}

void ExpectSuccess(const Rewrite &r, const TempDir &dir) {
    EXPECT_EQ(r.block.primary_rc, PRC_OK);
    EXPECT_EQ(r.block.secondary_rc, 0u);
    // The reported name must be that of the final file, not of the temporary one the lines were
    // written to.
    EXPECT_EQ(std::string(cfgtest::kept.result.outputFileName), dir.File("ZEPH.RSP"));
    // The temporary file is gone; nothing else was left in the directory.
    EXPECT_EQ(r.files, (std::vector<std::string>{"CFG.RSP", "ZEPH.RSP"}));
}

struct RewriteCase {
    const char *label;
    std::string input;    // LF line ends, written as CR LF unless raw
    std::string expected; // LF line ends; ZEPH.RSP is expected in CR LF
    // Affects the input alone: the expected text is put into CR LF in either case, since the
    // output has those line ends even for an LF input.
    bool raw = false;
};

void PrintTo(const RewriteCase &c, std::ostream *os) {
    *os << c.label;
}

class RewriteMode : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteMode, WritesTheExpectedFile) {
    const RewriteCase &c = GetParam();
    TempDir dir;
    // The default block of RunRewrite is used, so the expected values in the table are those of
    // ZephBlock.
    Rewrite r = RunRewrite(dir, c.raw ? c.input : CrLf(c.input));
    ExpectSuccess(r, dir);
    EXPECT_EQ(r.zephRsp, CrLf(c.expected));
}

// Holds both the user configuration line and the KORVEL section, so it fits an input that has
// neither, and just with the values of the default block.
const std::string appended = AppendedForZephBlock();

// A replaced line in a section becomes six blanks, the keyword as the input spells it, " = " and
// the new value; old indentation, spacing and trailing text are dropped. So "   NAME   =
// AVERYLONGOLDNAME.WITHMORE.TEXT ; c" turns into "      NAME = NETWORKB.ZEPHCP01". QVUSERCFG
// counts at the top level alone: one inside DLC is copied, and a new line is added at the end. A
// missing LOCAL_CP or a timer missing from an existing KORVEL is not added.
INSTANTIATE_TEST_SUITE_P(
    Table, RewriteMode,
    ::testing::Values(
        RewriteCase{"EmptyFileGetsUserConfigAndKorvel", "", appended},
        RewriteCase{"RealisticFile", cfgtest::Fixture("default.rsp"),
                    cfgtest::Fixture("default_rewritten.rsp")},
        RewriteCase{"UserConfigReplacedInTheInputsSpelling",
                    "qvUSERcfg=whatever = else\nKORVEL=(\n)\n", "qvUSERcfg = ZEPH\nKORVEL=(\n)\n"},
        RewriteCase{"UserConfigAppendedAfterTheLastLineBeforeKorvel",
                    "korvel=(\n)\nDLC=(\n QVUSERCFG=X\n)\n",
                    "korvel=(\n)\nDLC=(\n QVUSERCFG=X\n)\nQvUserCfg = ZEPH\n"},
        RewriteCase{"NameReplacedWhateverItsOldLength",
                    "QVUSERCFG=Z\nkorvel=(\n)\nLOCAL_CP=(\n\tName=X\n   NAME   =   "
                    "AVERYLONGOLDNAME.WITHMORE.TEXT ; c\n)\n",
                    "QVUSERCFG = ZEPH\nkorvel=(\n)\nLOCAL_CP=(\n      Name = NETWORKB.ZEPHCP01\n"
                    "      NAME = NETWORKB.ZEPHCP01\n)\n"},
        RewriteCase{"CommentsAndOtherSectionsPassUnchanged",
                    "QVUSERCFG=Z\nkorvel=(\n)\nname = TOP\nlocal_cp=(\n ; name = N\n  * cp_alias = "
                    "A\n)\nDLC=(\n name=D\n cp_alias=E\n)\n",
                    "QVUSERCFG = ZEPH\nkorvel=(\n)\nname = TOP\nlocal_cp=(\n ; name = N\n  * "
                    "cp_alias = A\n)\nDLC=(\n name=D\n cp_alias=E\n)\n"},
        RewriteCase{"KorvelMissingTimerIsNotAdded",
                    "qvusercfg=x\nKORVEL=(\n  snasuffix=a.b\n  Conn_Retry_Secs=1\n  OTHER=2\n)\n",
                    "qvusercfg = ZEPH\nKORVEL=(\n      snasuffix = zeph.example.org\n      "
                    "Conn_Retry_Secs = 301\n  OTHER=2\n)\n"},
        RewriteCase{"RoutingPreferenceForcedToOne",
                    "qvusercfg=x\nkorvel=(\n)\nSna_Defaults=(\n default_ROUTING_preference=3\n)\n",
                    "qvusercfg = ZEPH\nkorvel=(\n)\nSna_Defaults=(\n      "
                    "default_ROUTING_preference = 1\n)\n"},
        RewriteCase{"RoutingPreferenceOutsideSnaDefaultsUnchanged",
                    "default_routing_preference=3\n", "default_routing_preference=3\n" + appended},
        RewriteCase{"IncludeAndBlankLinesUnchanged",
                    "include = a.rsp\n \t \n\ninclude=(\n name = X\n)\n",
                    "include = a.rsp\n \t \n\ninclude=(\n name = X\n)\n" + appended},
        RewriteCase{"LineFeedOnlyInputGivesCrLfOutput", "x = 1\n\n", "x = 1\n\n" + appended, true},
        RewriteCase{"KeywordsInAnyCase",
                    "QvUsErCfG=1\nkOrVeL=(\n SNASUFFIX=q\n)\nLocal_Cp=(\n CP_ALIAS=A\n)\n",
                    "QvUsErCfG = ZEPH\nkOrVeL=(\n      SNASUFFIX = zeph.example.org\n)\n"
                    "Local_Cp=(\n      CP_ALIAS = ZEPHCP\n)\n"}),
    [](const ::testing::TestParamInfo<RewriteCase> &i) { return std::string(i.param.label); });

TEST(RewriteValues, NameKeepsItsTrailingBlanksAndAnAllBlankAliasIsEmpty) {
    TempDir dir;
    START_ZEPH b = ZephBlock();
    // NET.CP has six characters, so eleven blanks fill the 17 of the field, and the rewrite writes
    // them all out.
    cfgtest::SetFqcp(b, "NET.CP");
    // The alias, unlike the name, is trimmed: nothing remains after the equals sign but the one
    // blank that belongs to the line's layout.
    memset(b.cp_alias, ' ', sizeof b.cp_alias);
    Rewrite r =
        RunRewrite(dir, CrLf("local_cp=(\nname=A\ncp_alias=B\n)\nqvusercfg=x\nkorvel=(\n)\n"), b);
    ExpectSuccess(r, dir);
    EXPECT_EQ(r.zephRsp, CrLf("local_cp=(\n      name = NET.CP           \n      cp_alias = \n)\n"
                              "qvusercfg = ZEPH\nkorvel=(\n)\n"));
}

TEST(RewriteValues, NulPaddedFieldsAreTrimmed) {
    TempDir dir;
    START_ZEPH b = ZephBlock();
    cfgtest::SetText(b.cp_alias, sizeof b.cp_alias, "AL", '\0');
    // The blank before the NUL padding must go as well, so trimming cannot stop at the first NUL
    // it meets.
    cfgtest::SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "n.example ", '\0');
    Rewrite r = RunRewrite(dir, CrLf("local_cp=(\ncp_alias=B\n)\n"), b);
    ExpectSuccess(r, dir);
    EXPECT_NE(r.zephRsp.find("      cp_alias = AL\r\n"), std::string::npos) << r.zephRsp;
    // The input has no KORVEL, so this is an added line, written without blanks around the equals
    // sign, whereas the replaced alias line has them.
    EXPECT_NE(r.zephRsp.find("      SNASUFFIX=n.example\r\n"), std::string::npos) << r.zephRsp;
}

// Read mode applied to the rewrite's output gives back the block's values,
// the text fields blank-padded.
TEST(RewriteValues, ReadingTheOutputGivesBackTheBlock) {
    START_ZEPH b = ZephBlock();
    cfgtest::SetText(b.cp_alias, sizeof b.cp_alias, "AL1", '\0');
    cfgtest::SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "round.trip.example", '\0');
    // The largest 16-bit value and, below, zero must both survive the way through text, so neither
    // may be taken as unset.
    b.conwait_secs = 65535;
    b.connection_retry_secs = 0;
    // The empty input has the KORVEL values come from added lines, the second one from replaced
    // lines; both ways must read back alike.
    for (const std::string &input :
         {std::string(),
          std::string("local_cp=(\n name=X\n cp_alias=Y\n)\nkorvel=(\n connwait_secs=1\n"
                      " conn_retry_secs=1\n unacked_dg_retry_secs=1\n unsent_dg_retry_secs=1\n"
                      " inactivity_timer_secs=1\n snasuffix=s\n)\n")}) {
        TempDir dir;
        Rewrite r = RunRewrite(dir, CrLf(input), b);
        ExpectSuccess(r, dir);

        START_ZEPH back;
        // A successful read does not touch the return codes, so the zeroed code must still equal
        // PRC_OK afterwards, while a failure would overwrite it.
        memset(&back, 0, sizeof back);
        cfgtest::ParseKept(&back, dir.path.c_str(), "ZEPH", nullptr);
        EXPECT_EQ(back.primary_rc, PRC_OK);
        EXPECT_TRUE(cfgtest::kept.result.foundKorvel && cfgtest::kept.result.foundQvUserCfg);
        EXPECT_EQ(Field(back.domain_name_suffix, 220), Padded("round.trip.example", 220));
        EXPECT_EQ(back.conwait_secs, 65535);
        EXPECT_EQ(back.connection_retry_secs, 0);
        EXPECT_EQ(back.unacked_dg_retry_secs, b.unacked_dg_retry_secs);
        EXPECT_EQ(back.unsent_dg_retry_secs, b.unsent_dg_retry_secs);
        EXPECT_EQ(back.inactivity_timer_secs, b.inactivity_timer_secs);
        if (cfgtest::kept.result.foundLocalCp) { // the added lines hold no LOCAL_CP
            // The raw fields are compared, which also covers the conversion of the name to text
            // and back.
            EXPECT_EQ(Field(back.fqcp_name, 17), Field(b.fqcp_name, 17));
            EXPECT_EQ(Field(back.cp_alias, 8), "AL1     ");
        }
    }
}

TEST(RewriteFiles, ReplacesAnEarlierZephRspAndKeepsOutputFileName) {
    TempDir dir;
    // The earlier file is much longer than the new one, so bytes left over from writing into it in
    // place would show up in the comparison.
    WriteFile(dir.File("ZEPH.RSP"),
              "an earlier file, longer than the new one\r\n" + std::string(4096, '*') + "\r\n");
    Rewrite r = RunRewrite(dir, CrLf("qvusercfg=x\nkorvel=(\n)\n"));
    ExpectSuccess(r, dir);
    EXPECT_EQ(r.zephRsp, CrLf("qvusercfg = ZEPH\nkorvel=(\n)\n"));
    // A read-mode parse leaves outputFileName alone.
    START_ZEPH b = ZephBlock();
    // The kept result carries over from the rewrite, and this parse has no output, so the name
    // checked below is the one the rewrite stored.
    cfgtest::ParseKept(&b, dir.path.c_str(), "CFG", nullptr);
    EXPECT_EQ(std::string(cfgtest::kept.result.outputFileName), dir.File("ZEPH.RSP"));
}

// The node's default configuration may be ZEPH itself.
TEST(RewriteFiles, RewritesZephRspFromItself) {
    TempDir dir;
    WriteFile(dir.File("ZEPH.RSP"), CrLf("local_cp=(\n cp_alias=OLD\n)\n"));
    START_ZEPH b = ZephBlock();
    // Input and output are the same file here. This works because the lines go to a temporary
    // file, which takes the name ZEPH.RSP after the input has been read.
    cfgtest::ParseKept(&b, dir.path.c_str(), "ZEPH", "ZEPH");
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(ReadFile(dir.File("ZEPH.RSP")),
              CrLf("local_cp=(\n      cp_alias = ZEPHCP\n)\n" + appended));
    EXPECT_EQ(cfgtest::ListDir(dir.path), (std::vector<std::string>{"ZEPH.RSP"}));
}

mode_t ModeOfRewrite(mode_t mask) {
    TempDir dir;
    // Set after the directory was made, so the mask under test does not affect the directory's own
    // permissions.
    mode_t old = umask(mask);
    Rewrite r = RunRewrite(dir, "");
    // The umask belongs to the whole process, so it is put back before anything else is checked.
    umask(old);
    EXPECT_EQ(r.block.primary_rc, PRC_OK);
    struct stat st;
    EXPECT_EQ(stat(dir.File("ZEPH.RSP").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission and set-id bits.
    return st.st_mode & 07777;
}

// The three masks expect 0644, 0600 and 0664. The usual 0600 of a temporary file would pass for
// 077 alone, so the final file must get its mode from the umask.
TEST(RewriteFiles, ZephRspHasThePermissionsOfAPlainCreate) {
    for (mode_t mask : {022, 077, 002})
        EXPECT_EQ(ModeOfRewrite(mask), 0666 & ~mask) << std::oct << mask;
}

// One line at a time, each at most a line buffer's worth; the file is
// never read whole.
size_t lineSizeSeen;
// The count includes the last call, which finds the end of the file and returns no line.
int linesRead, wholeReads;
// The first call records the buffer size. A later call with another size sets it to 0, and it
// stays 0 from then on, so one odd call anywhere fails the test.
const char *RecordingReadLine(void *, FILE *f, size_t maxLength, size_t *length) {
    if (linesRead++ == 0)
        lineSizeSeen = maxLength + 1;
    else if (maxLength + 1 != lineSizeSeen)
        lineSizeSeen = 0;
    return PosixReadLineInPlace(f, maxLength, length);
}
int CountingWholeRead(void *, const char *path, size_t maxSize, char **data, size_t *size) {
    ++wholeReads;
    return PosixReadWholeFile(path, maxSize, data, size);
}

TEST(RewriteFiles, LargeFileGoesThroughTheOneLineBuffer) {
    ScopedServices svc;
    svc.record.read_line = RecordingReadLine;
    svc.record.read_whole_file = CountingWholeRead;
    // Install comes after the two functions were put into the record, so the rewrite runs with
    // both.
    svc.Install();
    // The counters are globals and would carry over if the test ran more than once in a process.
    linesRead = wholeReads = 0;
    std::string input, expected;
    // Three lines for each of 20000 sections make 60000 lines, none of which the rewrite may
    // change.
    for (int i = 0; i < 20000; ++i) {
        std::string l = "DLC_" + std::to_string(i) + "=(\n name = X\n)\n";
        input += l;
        expected += l;
    }
    TempDir dir;
    Rewrite r = RunRewrite(dir, CrLf(input));
    ExpectSuccess(r, dir);
    EXPECT_EQ(r.zephRsp, CrLf(expected + appended));
    EXPECT_EQ(linesRead, 60001); // every line, then the end
    // A maximum length of 384 plus one; 0 would mean that the size varied between calls.
    EXPECT_EQ(lineSizeSeen, 385u);
    EXPECT_EQ(wholeReads, 0);
}

// A rewrite into another directory, for a look at what a start would
// write: ZEPH.RSP and its temporary file go there, the input's directory
// is left as it was.
TEST(RewriteFiles, IntoAScratchDirectory) {
    TempDir config, scratch;
    const std::string input = CrLf("qvusercfg=x\nlocal_cp=(\n cp_alias=OLD\n)\nkorvel=(\n)\n");
    WriteFile(config.File("CFG.RSP"), input);
    WriteFile(config.File("ZEPH.RSP"), "earlier\r\n");
    START_ZEPH b = ZephBlock();
    // This test calls ParseResponseFile itself, so it brings its own result in place of
    // cfgtest::kept.
    RSP_PARSE_RESULT result;
    memset(&result, 0, sizeof result);
    // The second argument is the directory read from and the fourth the one written to, which are
    // the same in the other tests.
    ParseResponseFile(&b, config.path.c_str(), "CFG", scratch.path.c_str(), &result);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(std::string(result.outputFileName), scratch.File("ZEPH.RSP"));
    EXPECT_EQ(std::string(result.inputFileName), config.File("CFG.RSP"));
    EXPECT_TRUE(result.foundLocalCp && result.foundKorvel && result.foundQvUserCfg);
    EXPECT_EQ(ReadFile(scratch.File("ZEPH.RSP")),
              CrLf("qvusercfg = ZEPH\nlocal_cp=(\n      cp_alias = ZEPHCP\n)\nkorvel=(\n)\n"));
    EXPECT_EQ(cfgtest::ListDir(scratch.path), (std::vector<std::string>{"ZEPH.RSP"}));
    EXPECT_EQ(cfgtest::ListDir(config.path), (std::vector<std::string>{"CFG.RSP", "ZEPH.RSP"}));
    // The earlier ZEPH.RSP beside the input must keep its content, as the listing alone would not
    // show that it had been replaced.
    EXPECT_EQ(ReadFile(config.File("ZEPH.RSP")), "earlier\r\n");
}

} // namespace
