// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The comparison branch: the node runs a configuration, and START_ZEPH
// reports how the request differs from it, replacing the differing fields
// with the running values. It writes nothing and starts nothing.
#include <string.h>

#include "tests/verbs/start_fixture.h"

using namespace starttest;

namespace {

// A running configuration as its response file holds it; a timer of -1
// has no line.
struct Running {
    // These defaults have to agree with what Request() builds: the equality test runs Running{}
    // against an unchanged request and expects no difference. Change a value on one side alone and
    // that test fails.
    std::string name = "NETA.CP1", alias = "CP1", suffix = "sna.test";
    // Plain int rather than the block's 16 bits, so a case can write a value too large for the
    // field or a negative one that leaves the line out.
    int connRetry = 100, unackedDg = 20, unsentDg = 5, inactivity = 60, conwait = 45;
    // Clearing one drops the whole section from the file, not just its values.
    bool localCp = true, korvel = true;
};

std::vector<std::string> RunningLines(const Running &r) {
    // The comment line and the mixed case keyword are there for the reader to get past;
    // start_branch_test.cpp spells the same keyword in capitals.
    std::vector<std::string> l = {"* the configuration the node runs", "QvUserCfg = ZEPH"};
    if (r.localCp) {
        l.insert(l.end(), {"LOCAL_CP = (", "      NAME = " + r.name, "      CP_ALIAS = " + r.alias,
                           "      NODE_ID = 05D00000", ")"});
    }
    l.insert(l.end(), {"SNA_DEFAULTS = (", "      DEFAULT_ROUTING_PREFERENCE = 1", ")"});
    if (r.korvel) {
        // CRITICAL_WS=YES has no blanks around its equals sign while its neighbours do, so both
        // spellings are read in one section.
        l.insert(l.end(), {"KORVEL = (", "      SNASUFFIX = " + r.suffix, "      CRITICAL_WS=YES"});
        // 0 still writes a line, "= 0"; a negative value writes none. The two are different files
        // even though the verb compares both as 0.
        auto timer = [&l](const char *kw, int v) {
            if (v >= 0) l.push_back(std::string("      ") + kw + " = " + std::to_string(v));
        };
        timer("CONNWAIT_SECS", r.conwait);
        timer("CONN_RETRY_SECS", r.connRetry);
        timer("UNACKED_DG_RETRY_SECS", r.unackedDg);
        timer("UNSENT_DG_RETRY_SECS", r.unsentDg);
        timer("INACTIVITY_TIMER_SECS", r.inactivity);
        // This must stay the last line pushed: the unbalanced case below removes it with pop_back.
        l.push_back(")");
    }
    return l;
}

class StartCompare : public StartTest {
  public:
    void SetUp() override {
        StartTest::SetUp();
        // Names RUNNING.RSP, the file RunAgainst writes. A configuration name from the node is
        // what leads the verb to compare instead of start.
        world.actCfg = "RUNNING";
    }
    // Runs the request against the running configuration r.
    START_ZEPH RunAgainst(const Running &r, const START_ZEPH &request) {
        // The file is rewritten on each call, so one test can loop over many configurations.
        // Events left by an earlier run would fail the check below, hence the clear() in such
        // loops.
        WriteRsp("RUNNING", RunningLines(r));
        START_ZEPH b = request;
        Run(b);
        EXPECT_TRUE(world.events.empty()); // no setup, start, poll or sleep
        EXPECT_FALSE(HasRsp("ZEPH"));
        return b;
    }
};

// The request as the verb completes it before comparing: codes cleared.
START_ZEPH Completed(START_ZEPH b) {
    b.primary_rc = 0;
    b.secondary_rc = 0;
    return b;
}

TEST_F(StartCompare, EqualConfigurationLeavesTheBlockAsItWas) {
    START_ZEPH request = Request();
    START_ZEPH b = RunAgainst(Running{}, request);
    START_ZEPH expect = Completed(request);
    // The whole block is compared, reserved bytes included, so the expected block is made from a
    // copy of the same request and not filled in field by field.
    EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
}

// The running configuration is asked for and read under the directory lock.
TEST_F(StartCompare, ComparesUnderTheDirectoryLock) {
    svc.record.lock_directory = FakeLockDirectory;
    svc.record.unlock_directory = FakeUnlockDirectory;
    svc.Install();
    // RunAgainst cannot be used here, as it expects no events and the lock fakes record two.
    WriteRsp("RUNNING", RunningLines(Running{}));
    START_ZEPH b = Request();
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_OK);
    EXPECT_EQ(b.secondary_rc, 0u);
    EXPECT_TRUE(world.lockedAtQuery);
    EXPECT_EQ(world.events, (std::vector<std::string>{"lock", "unlock"}));
}

TEST_F(StartCompare, DifferingFieldsAreReplacedByTheRunningValues) {
    // Each case makes the same change twice: change puts it in the running file, expect puts it in
    // the block the verb should hand back.
    struct {
        const char *what;
        void (*change)(Running &r);
        void (*expect)(START_ZEPH &b);
    } cases[] = {
        {"alias and conwait",
         [](Running &r) {
             r.alias = "OTHER";
             r.conwait = 99;
         },
         [](START_ZEPH &b) {
             // The alias is ASCII, blank filled to 8 bytes, with no terminator.
             memcpy(b.cp_alias, "OTHER   ", 8);
             b.conwait_secs = 99;
         }},
        {"name and suffix",
         [](Running &r) {
             r.name = "NETB.CP2";
             r.suffix = "other.test";
         },
         [](START_ZEPH &b) {
             // The name is EBCDIC in the block, unlike the alias and the suffix, though the
             // response file holds all three as plain text.
             SetEbcdic(b.fqcp_name, 17, "NETB.CP2");
             SetAscii(b.domain_name_suffix, 220, "other.test");
         }},
        {"four timers",
         [](Running &r) {
             r.connRetry = 1;
             r.unackedDg = 2;
             r.unsentDg = 70000; // low 16 bits
             r.inactivity = 4;
         },
         [](START_ZEPH &b) {
             b.connection_retry_secs = 1;
             b.unacked_dg_retry_secs = 2;
             // 70000 - 65536 = 4464 is what the field receives.
             b.unsent_dg_retry_secs = 70000 & 0xFFFF;
             b.inactivity_timer_secs = 4;
         }},
        {"a timer the running file lacks compares against 0", [](Running &r) { r.unsentDg = -1; },
         [](START_ZEPH &b) { b.unsent_dg_retry_secs = 0; }},
        {"letter case of the alias counts", [](Running &r) { r.alias = "cp1"; },
         [](START_ZEPH &b) { memcpy(b.cp_alias, "cp1     ", 8); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world.events.clear();
        // A fresh Running for each case, so that one case's changes do not carry over to the next.
        Running r;
        c.change(r);
        START_ZEPH request = Request();
        START_ZEPH b = RunAgainst(r, request);
        START_ZEPH expect = Completed(request);
        // Only the fields the case names are edited; a field the verb replaced without need would
        // show in the memcmp.
        c.expect(expect);
        expect.secondary_rc = SRC_VALUES_REPLACED;
        // A difference is no failure: the primary code stays OK and the secondary code alone
        // reports it.
        EXPECT_EQ(b.primary_rc, PRC_OK);
        EXPECT_EQ(b.secondary_rc, SRC_VALUES_REPLACED);
        EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
    }
}

TEST_F(StartCompare, TrailingFillCountsAsADifference) {
    START_ZEPH request = Request();
    // The text is equal, but the 212 bytes after its 8 characters are NUL where the running value
    // is filled with blanks. The comparison covers the full 220 bytes.
    SetAscii(request.domain_name_suffix, 220, "sna.test", '\0');
    START_ZEPH b = RunAgainst(Running{}, request);
    EXPECT_EQ(b.secondary_rc, SRC_VALUES_REPLACED);
    std::string blankFilled = "sna.test";
    blankFilled.resize(220, ' ');
    EXPECT_EQ(Bytes(b.domain_name_suffix, 220), blankFilled);
}

TEST_F(StartCompare, RunningConfigurationWithoutItsSectionsIsNotConfigured) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "no KORVEL" : "no LOCAL_CP");
        world.events.clear();
        Running r;
        (which == 0 ? r.korvel : r.localCp) = false;
        r.alias = "OTHER"; // differs, but nothing is compared
        START_ZEPH request = Request();
        START_ZEPH b = RunAgainst(r, request);
        START_ZEPH expect = Completed(request);
        expect.primary_rc = PRC_ZEPH_FAILURE;
        expect.secondary_rc = SRC_NOT_CONFIGURED;
        // The expected block keeps the request's alias, so copying OTHER before the missing
        // section is noticed would fail here.
        EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
    }
}

TEST_F(StartCompare, UnreadableRunningConfigurationGivesTheParseCodes) {
    START_ZEPH request = Request();
    START_ZEPH b = request;
    world.actCfg = "GONE"; // no GONE.RSP
    Run(b);
    START_ZEPH expect = Completed(request);
    expect.primary_rc = PRC_ZEPH_FAILURE;
    expect.secondary_rc = SRC_CONFIG_FAILED;
    EXPECT_EQ(memcmp(&b, &expect, sizeof b), 0);
    // A running configuration that cannot be read must not be taken for none at all, which would
    // run the setup tool and start the node.
    EXPECT_TRUE(world.events.empty());

    // Unbalanced sections fail the read the same way.
    Running r;
    std::vector<std::string> lines = RunningLines(r);
    // Takes away the ")" that closes KORVEL, leaving that section open at the end of the file.
    lines.pop_back();
    WriteRsp("RUNNING", lines);
    world.actCfg = "RUNNING";
    // Starts again from the request, since the first run left its failure codes in b.
    b = request;
    Run(b);
    EXPECT_EQ(b.primary_rc, PRC_ZEPH_FAILURE);
    EXPECT_EQ(b.secondary_rc, SRC_CONFIG_FAILED);
}

} // namespace
