// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ParseConfig in read mode: a response file read into a START_ZEPH block.
// Each case is a small response file; the block starts out filled with a
// pattern so that every field the parse must not touch can be checked.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "config/config.h"
#include "config/parse_state.h"
#include "tests/support/config_test_util.h"

namespace {

using cfgtest::CrLf;
using cfgtest::Field;
using cfgtest::Padded;
using cfgtest::TempDir;
using cfgtest::WriteFile;

// Small response files are written to a temporary directory and parsed into a patterned block,
// then the block, the return codes, the found flags and the parse state are checked against what
// the case expects. A nullptr as the last argument of ParseKept selects read mode. The outcome of
// the latest parse is looked up in cfgtest::kept, so its checks must come before the next parse.
// The table covers single files; the plain tests after it cover a missing input and several parses
// in a row.
const uint16_t kStalePrimary = 0x1111;
const uint32_t kStaleSecondary = 0x22222222;
// Two pattern bytes of 0xA5 read as one 16-bit timer give 0xA5A5 in either byte order.
const uint16_t kPatternTimer = 0xA5A5;

START_ZEPH PatternBlock() {
    START_ZEPH b;
    // The pattern has to go in before the assignments below, which it would otherwise overwrite.
    memset(&b, 0xA5, sizeof b);
    b.opcode = OP_START_ZEPH;
    // The stale codes must differ from the failure codes the tests expect, so that a code left
    // alone can be told from one that was set.
    b.primary_rc = kStalePrimary;
    b.secondary_rc = kStaleSecondary;
    return b;
}

struct ReadCase {
    const char *label;
    std::string input; // LF line ends, written as CR LF unless raw
    // Needed where the exact bytes matter, such as bare line feeds, a last line without its end,
    // or a NUL inside a line.
    bool raw = false;
    // False expects both failure codes. Flags and fields still keep what the lines before the
    // failure set: in LastLineWithoutLineEndFails the alias A stays in the block.
    bool ok = true;
    // The letters must stand in the order L, S, K, Q, since FoundFlags appends them so and the
    // strings are compared whole.
    const char *found = ""; // L local_cp, S sna_defaults, K korvel, Q qvusercfg
    // Unset means the field must still hold its earlier bytes, which is not the same as an empty
    // string, for that would expect a field of padding.
    std::optional<std::string> fqcp = {}, alias = {}, suffix = {};
    // conwait, connection_retry, unacked_dg_retry, unsent_dg_retry,
    // inactivity_timer; -1 when the parse must leave the field alone.
    std::array<int, 5> timers = {-1, -1, -1, -1, -1};
};

// gtest picks this function up by its name and shows the label, not the bytes of the struct, when
// a case fails.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.label;
}

std::string FoundFlags() {
    std::string f;
    if (cfgtest::kept.result.foundLocalCp) f += 'L';
    if (cfgtest::kept.result.foundSnaDefaults) f += 'S';
    if (cfgtest::kept.result.foundKorvel) f += 'K';
    if (cfgtest::kept.result.foundQvUserCfg) f += 'Q';
    return f;
}

class ReadMode : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadMode, FillsTheBlockFromTheFile) {
    const ReadCase &c = GetParam();
    TempDir dir;
    WriteFile(dir.File("CFG.RSP"), c.raw ? c.input : CrLf(c.input));
    START_ZEPH b = PatternBlock();
    // Copied before the parse, so that untouched fields can be compared with their exact earlier
    // bytes.
    const START_ZEPH before = b;
    cfgtest::ParseKept(&b, dir.path.c_str(), "CFG", nullptr);

    if (c.ok) {
        EXPECT_EQ(b.primary_rc, kStalePrimary) << "success leaves the codes alone";
        EXPECT_EQ(b.secondary_rc, kStaleSecondary);
    } else {
        EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
        EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    }
    // Failed cases are checked as well: LocalCpWithoutEqualsThenCloseFails expects L and the name
    // N.X, because both lines were taken before the closing parenthesis failed.
    EXPECT_EQ(FoundFlags(), c.found);
    // The cursor must be back at -1 after a failure too, so an early way out of the parse has to
    // unwind the input just as the normal end does.
    EXPECT_EQ(cfgtest::kept.state.inputHandleStackCursor, -1);
    EXPECT_EQ(cfgtest::kept.state.outputHandle, nullptr);
    // Read mode writes nothing into the directory.
    EXPECT_EQ(cfgtest::ListDir(dir.path), (std::vector<std::string>{"CFG.RSP"}));

    // A stored name is read back through FqcpAscii, while an untouched one is compared as raw
    // bytes, because the pattern is no text to convert.
    if (c.fqcp)
        EXPECT_EQ(cfgtest::FqcpAscii(b), Padded(*c.fqcp, 17));
    else
        EXPECT_EQ(Field(b.fqcp_name, 17), Field(before.fqcp_name, 17));
    // The whole width is compared: XY must be followed by six blanks, and pattern bytes left
    // behind a short value would show.
    EXPECT_EQ(Field(b.cp_alias, 8), c.alias ? Padded(*c.alias, 8) : Field(before.cp_alias, 8));
    EXPECT_EQ(Field(b.domain_name_suffix, 220),
              c.suffix ? Padded(*c.suffix, 220) : Field(before.domain_name_suffix, 220));
    // The order must match that of ReadCase::timers, as the loop pairs them by index alone.
    const uint16_t got[5] = {b.conwait_secs, b.connection_retry_secs, b.unacked_dg_retry_secs,
                             b.unsent_dg_retry_secs, b.inactivity_timer_secs};
    // The table holds int values so that -1 stays distinct from a parsed 65535. A number keeps its
    // low 16 bits: 70000 - 65536 gives 4464, and -1 gives 65535. Text without leading digits gives
    // 0, and +12xyz gives 12.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[i], c.timers[i] < 0 ? kPatternTimer : c.timers[i]) << "timer " << i;
    // Fields no keyword maps to stay as they were.
    EXPECT_EQ(b.update_cfg_file, before.update_cfg_file);
    EXPECT_EQ(b.ip_address_mask, before.ip_address_mask);
    EXPECT_EQ(memcmp(b.key, before.key, sizeof b.key), 0);
}

// The case puts an asterisk in place of the first x, which makes a comment line of exactly 383
// characters, so nothing but its length is tested.
const std::string s383(383, 'x');
// One character above the longest accepted line, counted without the line end. Being a comment
// does not spare the line from the limit.
const std::string s384(384, 'x');
// Ten characters more than the 220 of domain_name_suffix, so the case expects the last ten to be
// cut off.
const std::string s230(230, 's');

// Many cases turn on the level count. A value of ( after an equals sign raises it, even with an
// empty keyword, and a line holding just ( does not, so a ) after that line fails at level zero.
// Every level must be closed by the end of the file. In HandledKeywordWhoseValueOpensALevel,
// LOCAL_CP=( makes the level 1 and NAME = ( makes it 2 while also storing ( as the name; two
// closing lines bring it back to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadMode,
    ::testing::Values(
        ReadCase{.label = "EmptyFile", .input = ""},
        ReadCase{.label = "RealisticFile",
                 .input = cfgtest::Fixture("default.rsp"),
                 .found = "LSKQ",
                 .fqcp = "NETA.CPOLD",
                 .alias = "CPOLD",
                 .suffix = "old.example.net",
                 .timers = {45, 200, 7, 2, -1}},
        ReadCase{.label = "SectionKeywordInCapitals",
                 .input = "KORVEL=(\n CONNWAIT_SECS=5\n)\n",
                 .found = "K",
                 .timers = {5, -1, -1, -1, -1}},
        ReadCase{.label = "SectionKeywordInSmallLetters",
                 .input = "korvel=(\n connwait_secs=6\n)\n",
                 .found = "K",
                 .timers = {6, -1, -1, -1, -1}},
        ReadCase{.label = "SectionKeywordMixedCase",
                 .input = "KoRvEl=(\n cOnNwAiT_sEcS=7\n)\n",
                 .found = "K",
                 .timers = {7, -1, -1, -1, -1}},
        ReadCase{
            .label = "CommentLinesInLocalCpAreIgnored",
            .input = "local_cp=(\n ; name = NOT.THIS\n\t* cp_alias = NOPE\n name = NET.CP\n)\n",
            .found = "L",
            .fqcp = "NET.CP"},
        ReadCase{.label = "SemicolonAfterEqualsBelongsToTheValue",
                 .input = "local_cp=(\n cp_alias = AB;C\n)\n",
                 .found = "L",
                 .alias = "AB;C"},
        ReadCase{.label = "TabsAndBlanksAroundTheValue",
                 .input = "local_cp=(\n\tcp_alias\t=\t \tXY \t\n)\n",
                 .found = "L",
                 .alias = "XY"},
        ReadCase{.label = "NameOutsideLocalCpIsIgnored",
                 .input = "name = TOP.X\nDLC=(\n name = DLC.X\n)\nkorvel=(\n name=K.X\n)\n",
                 .found = "K"},
        ReadCase{.label = "LocalCpInsideAnotherSectionOpensNothing",
                 .input = "DLC=(\n local_cp=(\n  name = IN.DLC\n )\n)\n"},
        ReadCase{.label = "KeywordAfterTheSectionClosedIsIgnored",
                 .input = "local_cp=(\n)\nname = AFTER.CLOSE\n",
                 .found = "L"},
        ReadCase{.label = "NestedLevelInsideLocalCpStillCounts",
                 .input = "local_cp=(\n sub=(\n  name=NET.DEEP\n )\n cp_alias=AL\n)\n",
                 .found = "L",
                 .fqcp = "NET.DEEP",
                 .alias = "AL"},
        ReadCase{.label = "SecondNameWins",
                 .input = "local_cp=(\n name=NETA.FIRST\n name=NETA.SECOND\n)\n",
                 .found = "L",
                 .fqcp = "NETA.SECOND"},
        ReadCase{.label = "TimersAsAtoiLow16Bits",
                 .input = "korvel=(\n connwait_secs=abc\n conn_retry_secs=70000\n"
                          " unacked_dg_retry_secs=-1\n unsent_dg_retry_secs=+12xyz\n"
                          " inactivity_timer_secs=99999999999999999999\n)\n",
                 .found = "K",
                 .timers = {0, 4464, 65535, 12, 65535}},
        ReadCase{.label = "TimerWithoutValueIsZero",
                 .input = "korvel=(\n connwait_secs\n conn_retry_secs =   \n)\n",
                 .found = "K",
                 .timers = {0, 0, -1, -1, -1}},
        ReadCase{.label = "TextValuesCutAndPadded",
                 .input = "local_cp=(\n name=NETWORKA.LONGNAME99\n cp_alias=ALIASTOOLONG\n)\n"
                          "korvel=(\n snasuffix=" +
                          s230 + "\n)\n",
                 .found = "LK",
                 .fqcp = "NETWORKA.LONGNAME",
                 .alias = "ALIASTOO",
                 .suffix = s230.substr(0, 220)},
        ReadCase{.label = "LineFeedOnlyLines",
                 .input = "local_cp=(\n cp_alias=LF\n)\n",
                 .raw = true,
                 .found = "L",
                 .alias = "LF"},
        ReadCase{.label = "Line383Accepted", .input = "*" + s383.substr(1) + "\n"},
        ReadCase{.label = "Line384Fails", .input = "*" + s384.substr(1) + "\n", .ok = false},
        ReadCase{.label = "LastLineWithoutLineEndFails",
                 .input = "local_cp=(\r\n cp_alias=A\r\n)",
                 .raw = true,
                 .ok = false,
                 .found = "L",
                 .alias = "A"},
        ReadCase{.label = "NulInsideALineFails",
                 .input = std::string("a=1\r\nb\0=2\r\n", 11),
                 .raw = true,
                 .ok = false},
        ReadCase{.label = "CloseAtLevelZeroFails", .input = ")\nlocal_cp=(\n)\n", .ok = false},
        ReadCase{.label = "UnclosedSectionFailsAtTheEnd",
                 .input = "korvel=(\n connwait_secs=5\n",
                 .ok = false,
                 .found = "K",
                 .timers = {5, -1, -1, -1, -1}},
        ReadCase{.label = "LocalCpWithoutEqualsThenCloseFails",
                 .input = "local_cp\n name=N.X\n)\n",
                 .ok = false,
                 .found = "L",
                 .fqcp = "N.X"},
        ReadCase{.label = "IncludeOpensNothingButMayNest",
                 .input = "include = other.rsp\nINCLUDE = (\n name=IN.INC\n)\n"},
        ReadCase{.label = "IncludeIsNoHandledKeywordInASection",
                 .input = "local_cp=(\n include = X\n)\n",
                 .found = "L"},
        ReadCase{.label = "EmptyKeywordRaisesTheLevel", .input = "=(\n name=X\n)\n"},
        ReadCase{.label = "EmptyKeywordUnclosedFails", .input = "=(\n", .ok = false},
        ReadCase{.label = "LoneOpenParenOpensNothing", .input = "(\n"},
        ReadCase{.label = "LoneOpenParenThenCloseFails", .input = "(\n)\n", .ok = false},
        ReadCase{.label = "UserConfigOnlyAtTopLevel",
                 .input = "DLC=(\n qvusercfg = X\n)\nlocal_cp=(\n qvusercfg = Y\n)\n",
                 .found = "L"},
        ReadCase{.label = "UserConfigAtTopLevel", .input = "QvUserCfg = OLD\n", .found = "Q"},
        // Read mode takes such a value as it stands and counts its level.
        ReadCase{.label = "HandledKeywordWhoseValueOpensALevel",
                 .input = "LOCAL_CP=(\n  NAME = (\n  )\n)\n",
                 .found = "L",
                 .fqcp = "("}),
    [](const ::testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.label); });

TEST(ReadModeFiles, MissingInputFileFails) {
    TempDir dir;
    START_ZEPH b = PatternBlock();
    // NONE.RSP was not written, so the input cannot be opened, and this must be reported with the
    // same codes as a bad line.
    cfgtest::ParseKept(&b, dir.path.c_str(), "NONE", nullptr);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
    // A failed open must not create the file it looked for.
    EXPECT_TRUE(cfgtest::ListDir(dir.path).empty());
}

// Each parse starts afresh: the second reads its whole file and its flags
// describe it alone.
TEST(ReadModeFiles, TwoParsesAreIndependent) {
    TempDir dir;
    WriteFile(dir.File("A.RSP"), CrLf("local_cp=(\n name=NET.A\n)\nkorvel=(\n)\nQVUSERCFG=A\n"));
    WriteFile(dir.File("B.RSP"), CrLf("sna_defaults=(\n)\nlocal_cp=(\n cp_alias=BEE\n)\n"));
    // One block serves both parses without a reset, so the second finds the values stored by the
    // first.
    START_ZEPH b = PatternBlock();
    cfgtest::ParseKept(&b, dir.path.c_str(), "A", nullptr);
    EXPECT_EQ(b.primary_rc, kStalePrimary);
    EXPECT_TRUE(cfgtest::kept.result.foundKorvel && cfgtest::kept.result.foundLocalCp &&
                cfgtest::kept.result.foundQvUserCfg && !cfgtest::kept.result.foundSnaDefaults);
    cfgtest::ParseKept(&b, dir.path.c_str(), "B", nullptr);
    EXPECT_EQ(b.primary_rc, kStalePrimary);
    // B has neither KORVEL nor QVUSERCFG, so flags carried over from A would show here.
    EXPECT_TRUE(!cfgtest::kept.result.foundKorvel && cfgtest::kept.result.foundLocalCp &&
                !cfgtest::kept.result.foundQvUserCfg && cfgtest::kept.result.foundSnaDefaults);
    EXPECT_EQ(Field(b.cp_alias, 8), "BEE     ");
    // B gives no name, so the one stored from A must survive the second parse.
    EXPECT_EQ(cfgtest::FqcpAscii(b), Padded("NET.A", 17));
    EXPECT_EQ(std::string(cfgtest::kept.result.inputFileName), dir.File("B.RSP"));
}

// A parse that failed half-way leaves nothing behind for the next one.
TEST(ReadModeFiles, ParseAfterAFailedParseStartsAfresh) {
    TempDir dir;
    // The level is 2 when the file ends, one for korvel and one for sub, which makes the parse
    // fail with its state far from the starting values.
    WriteFile(dir.File("BAD.RSP"), CrLf("korvel=(\n sub=(\n"));
    WriteFile(dir.File("GOOD.RSP"), CrLf("x=1\n"));
    START_ZEPH b = PatternBlock();
    cfgtest::ParseKept(&b, dir.path.c_str(), "BAD", nullptr);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    // The block is filled again because a successful read leaves the codes alone: without this,
    // primary_rc would still hold the failure from BAD.
    b = PatternBlock();
    cfgtest::ParseKept(&b, dir.path.c_str(), "GOOD", nullptr);
    EXPECT_EQ(b.primary_rc, kStalePrimary);
    // BAD did open a KORVEL section, so a flag that was not cleared would be true here.
    EXPECT_FALSE(cfgtest::kept.result.foundKorvel);
    EXPECT_EQ(cfgtest::kept.state.parenLevel, 0);
}

} // namespace
