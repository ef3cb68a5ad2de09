// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verbs' record in the node home, kept by every zephctl that issues a
// verb: commands that end at the same moment each keep what they added,
// and a later result of a verb is never replaced by an earlier one.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "standin/node_home.h"
#include "tests/support/await_child.h"
#include "tests/support/test_files.h"
#include "tools/zephctl/admin/verb_record.h"

namespace {

class VerbRecord : public ::testing::Test {
  protected:
    std::string home, savedDpath;
    bool hadDpath = false;

    void SetUp() override {
        home = zephtest::MakeTempDir("verb-record");
        ASSERT_FALSE(home.empty());
        ASSERT_EQ(InitNodeHome(home.c_str(), "BASE"), NODE_HOME_OK);
        const char *dpath = getenv("DPATH");
        hadDpath = dpath != nullptr;
        savedDpath = dpath ? dpath : "";
        setenv("DPATH", home.c_str(), 1);
    }
    void TearDown() override {
        if (hadDpath)
            setenv("DPATH", savedDpath.c_str(), 1);
        else
            unsetenv("DPATH");
        zephtest::RemoveTree(home);
    }
};

zephctl::VerbOutcome At(int64_t time, uint16_t primary) {
    zephctl::VerbOutcome o;
    o.time = time;
    o.primaryRc = primary;
    o.primaryName = "P" + std::to_string(primary);
    return o;
}

// Processes that save at once, released together from one pipe: every
// one of them has its verb on record afterwards.
TEST_F(VerbRecord, CommandsEndingAtOnceEachKeepTheirVerb) {
    const int processes = 8, rounds = 15;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        unlink((home + "/zephctl-verbs.json").c_str());
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> pids;
        for (int p = 0; p < processes; ++p) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                zephctl::NoteVerbResult("VERB_" + std::to_string(p), At(1000 + p, 0));
                char c;
                (void)!read(go[0], &c, 1); // the parent's close releases all
                zephctl::SaveVerbResults();
                _exit(0);
            }
            pids.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : pids)
            EXPECT_EQ(AwaitChild(pid, 30000), 0);
        auto all = zephctl::ReadVerbResults(home);
        EXPECT_EQ(all.size(), size_t(processes));
        for (int p = 0; p < processes; ++p)
            EXPECT_EQ(all.count("VERB_" + std::to_string(p)), 1u) << "VERB_" << p << " was lost";
    }
}

// A command that ran long saves after one that started later and ended
// first: the record keeps the later result of each verb.
TEST_F(VerbRecord, TheLaterResultOfAVerbStays) {
    struct Case {
        const char *what;
        int64_t recorded, saved;
        uint16_t expect;
    } cases[] = {
        {"a later result replaces the record's", 2000, 3000, 2},
        {"an earlier result leaves the record's", 3000, 2000, 1},
        {"a result of the same second replaces it", 2000, 2000, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((home + "/zephctl-verbs.json").c_str());
        zephctl::NoteVerbResult("START_ZEPH", At(c.recorded, 1));
        zephctl::NoteVerbResult("STOP_ZEPH", At(c.recorded, 1));
        zephctl::SaveVerbResults();
        zephctl::NoteVerbResult("START_ZEPH", At(c.saved, 2));
        zephctl::SaveVerbResults();
        auto all = zephctl::ReadVerbResults(home);
        ASSERT_EQ(all.count("START_ZEPH"), 1u);
        EXPECT_EQ(all["START_ZEPH"].primaryRc, c.expect);
        EXPECT_EQ(all["STOP_ZEPH"].primaryRc, 1) << "a verb not issued again stays";
    }
}

} // namespace
