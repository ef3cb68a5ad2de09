// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A configuration directory whose name holds shell characters: START_ZEPH
// runs the setup tool and the node start through the real host services
// (scripts stand in for the node's programs, first on PATH), and nothing
// but those two programs runs, each with the path as one argument. Done
// twice, so the second start in the same process finds the queue free.
#include <string.h>

#include "tests/support/launch_support.h"
#include "tests/verbs/start_fixture.h"

using namespace starttest;
using namespace launchtest;

namespace {

class StartShellChars : public StartTest {
  public:
    std::string bin;
    void SetUp() override {
        StartTest::SetUp();
        // The real program and session services; the node stays a fake.
        const ZEPH_SERVICES *real = GetDefaultServices();
        svc.record.run_program = real->run_program;
        svc.record.start_detached = real->start_detached;
        svc.record.create_queue = real->create_queue;
        svc.record.close_queue = real->close_queue;
        svc.record.start_session = real->start_session;
        svc.record.end_session = real->end_session;
        svc.record.read_queue = real->read_queue;
        svc.record.release_element = real->release_element;
        svc.Install();
        bin = dir + "/bin";
        mkdir(bin.c_str(), 0755);
        // Each records its arguments, one a line, and that it ran.
        const std::string record = "#!/bin/sh\nd=${0%/*}\necho \"${0##*/}\" >> \"$d/ran\"\n"
                                   "printf '%s\\n' \"$@\" > \"$d/$$.tmp\"\n";
        ASSERT_TRUE(
            WriteFile(bin + "/QVSETUP.EXE", record + "mv \"$d/$$.tmp\" \"$d/setup.args\"\n", 0755));
        ASSERT_TRUE(
            WriteFile(bin + "/QVSTART", record + "mv \"$d/$$.tmp\" \"$d/start.args\"\n", 0755));
    }
    // Waits (bounded) for the detached start to have recorded itself.
    std::string AwaitStartArgs() {
        std::string s;
        for (int i = 0; i < 500 && (s = Slurp(bin + "/start.args")).empty(); ++i)
            usleep(10000);
        return s;
    }
};

// Files a shell would have made from the directory's name.
const char *const shellMade[] = {"SEMI", "SUBST", "TICK", "pwned"};

TEST_F(StartShellChars, RunsOnlyTheIntendedProgramsWithThePathAsOneArgument) {
    std::string cfg = dir + "/c ;>SEMI $(>SUBST) `>TICK` 'q' \"d\"";
    UseConfigDir(cfg);
    WriteRsp("DEFAULT", {"LOCAL_CP = (", "      NAME = NETX.OLD", ")"});
    PathFirst path(bin);
    std::string rsp = cfg + "/ZEPH.RSP";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        unlink((bin + "/start.args").c_str());
        START_ZEPH b = Request();
        Run(b);
        EXPECT_EQ(b.primary_rc, PRC_OK);
        EXPECT_EQ(b.secondary_rc, 0u);
        EXPECT_EQ(Slurp(bin + "/setup.args"), "/R\n" + rsp + "\n/Q\n");
        EXPECT_EQ(AwaitStartArgs(), rsp + "\n");
    }
    EXPECT_EQ(Slurp(bin + "/ran"), "QVSETUP.EXE\nQVSTART\nQVSETUP.EXE\nQVSTART\n");
    EXPECT_TRUE(Exists(rsp));
    for (const char *made : shellMade)
        for (const std::string &where : {dir, cfg, bin, std::string(".")})
            EXPECT_FALSE(Exists(where + "/" + made)) << where << "/" << made;
}

} // namespace
