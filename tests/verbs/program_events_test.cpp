// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// How a program the verbs run ended, as their trace tells it: the end
// event carries "exit_status" or "signal" (its number) and "ms"; a program
// that never started carries "errno" and neither. The setup tool's result
// stays 2 for a signal and for a failed launch alike, so only the event
// tells them apart from a tool that exited 2. Real programs, real services.
#include <ostream>
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "config/config.h"
#include "trace/trace.h"
#include "tests/support/launch_support.h"
#include "tests/support/services_fixture.h"
#include "verbs/launch.h"

using namespace launchtest;
using nlohmann::json;

namespace {

struct EndCase {
    const char *name;
    const char *body; // the program's script after "#!/bin/sh"; nullptr: no interpreter
    int setupResult;  // what LaunchQVSETUP returns
    const char *key;  // "exit_status", "signal" or "errno"
    int value;
};

// The case by its name in test output, not as the bytes of the record.
void PrintTo(const EndCase &c, std::ostream *os) {
    *os << c.name;
}

const EndCase endCases[] = {
    {"Exit0", "exit 0", 0, "exit_status", 0},
    {"Exit2", "exit 2", 2, "exit_status", 2},
    {"Exit4", "exit 4", 4, "exit_status", 4},
    {"Exit20", "exit 20", 20, "exit_status", 20},
    {"KilledBySigkill", "kill -KILL $$", 2, "signal", SIGKILL},
    {"KilledBySigterm", "kill -TERM $$", 2, "signal", SIGTERM},
    {"FailsToStart", nullptr, 2, "errno", ENOENT},
};

class ProgramEnd : public ::testing::TestWithParam<EndCase> {
  protected:
    ScopedServices svc; // the real services
    std::string dir, events;
    void SetUp() override {
        svc.Install();
        dir = MakeTempDir("progend");
        ASSERT_FALSE(dir.empty());
        events = dir + "/events.json";
        setenv(ZEPH_TRACE_EVENT_VAR, events.c_str(), 1);
        unsetenv(ZEPH_TRACE_TEXT_VAR);
    }
    void TearDown() override {
        unsetenv(ZEPH_TRACE_EVENT_VAR);
        RemoveTree(dir);
    }
    void WriteProgram(const char *name) {
        const EndCase &c = GetParam();
        // Its exec fails: the interpreter it names is not there.
        std::string text = c.body ? std::string("#!/bin/sh\n") + c.body + "\n"
                                  : std::string("#!/no/such/interpreter\n");
        ASSERT_TRUE(WriteFile(dir + "/" + name, text, 0755));
    }
    std::vector<json> Events() {
        std::vector<json> out;
        std::string all = Slurp(events);
        for (size_t pos = 0; pos < all.size();) {
            size_t end = all.find('\n', pos);
            if (end == std::string::npos) break;
            out.push_back(json::parse(all.substr(pos, end - pos)));
            pos = end + 1;
        }
        return out;
    }
    // The program's events: its start and its end, the end as the case has it.
    void ExpectEnd(const std::vector<json> &seen, const char *program) {
        const EndCase &c = GetParam();
        std::vector<json> runs;
        for (const json &e : seen)
            if (e["event"] == "program") runs.push_back(e);
        ASSERT_EQ(runs.size(), 2u) << Slurp(events);
        EXPECT_TRUE(runs[0].contains("argv"));
        const json &end = runs[1];
        EXPECT_EQ(end["program"], program);
        EXPECT_EQ(end[c.key], c.value) << end.dump();
        EXPECT_TRUE(end["ms"].is_number()) << end.dump();
        for (const char *other : {"exit_status", "signal", "errno"}) {
            if (strcmp(other, c.key) != 0) {
                EXPECT_FALSE(end.contains(other)) << end.dump();
            }
        }
    }
};

TEST_P(ProgramEnd, SetupTool) {
    const EndCase &c = GetParam();
    WriteProgram(QVSETUP_PROGRAM);
    PathFirst path(dir);
    std::string rsp = dir + "/ZEPH.RSP";
    TraceVerbStart("START_ZEPH");
    EXPECT_EQ(LaunchQVSETUP(rsp.c_str()), c.setupResult);
    TraceVerbEnd(0, 0);
    std::vector<json> seen = Events();
    ExpectEnd(seen, QVSETUP_PROGRAM);
    // A tool that did not exit by itself is the launch's failure, in the
    // same keys; one that exited leaves its result to the verb to judge.
    std::vector<json> failures;
    for (const json &e : seen)
        if (e["event"] == "failure") failures.push_back(e);
    if (strcmp(c.key, "exit_status") == 0) {
        EXPECT_TRUE(failures.empty());
    } else {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0]["program"], QVSETUP_PROGRAM);
        EXPECT_EQ(failures[0][c.key], c.value);
        EXPECT_FALSE(failures[0].contains("exit_status"));
    }
}

TEST_P(ProgramEnd, StopCommand) {
    WriteProgram("QVSTOP");
    PathFirst path(dir);
    STOP_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_STOP_ZEPH;
    ZEPHAPI(&b);
    EXPECT_EQ(b.primary_rc, PRC_OK); // whatever became of the command
    EXPECT_EQ(b.secondary_rc, 0u);
    ExpectEnd(Events(), "QVSTOP");
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEnd, ::testing::ValuesIn(endCases),
                         [](const ::testing::TestParamInfo<EndCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
