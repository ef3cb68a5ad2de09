// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// A verb's account handed to zephctl in its own process: every event of a
// verb it issues, the same lines the caller's ZEPH_TRACE_EVENT target gets;
// a look's account to zephctl alone; no descriptor of zephctl's is needed,
// so a process with every low descriptor taken still gets it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zephctl/report/verb_events.h"

using namespace zephctl;

namespace {

std::string ReadPath(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A block whose opcode names no verb: the library refuses it with its
// failure event and never reaches the node.
void IssueUnknownVerb() {
    APPC_HDR block{};
    block.opcode = 0x7777;
    ZEPHAPI(&block);
}

std::vector<std::string> EventNames(const VerbEvents &v) {
    std::vector<std::string> names;
    for (const auto &e : v.events)
        names.push_back(e.value("event", ""));
    return names;
}

class VerbSink : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *n : {"ZEPH_TRACE", "ZEPH_TRACE_EVENT"}) {
            const char *v = getenv(n);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n);
        }
        char d[] = "/tmp/zephctl-sink-XXXXXX";
        ASSERT_NE(mkdtemp(d), nullptr);
        dir_ = d;
    }
    void TearDown() override {
        const char *names[] = {"ZEPH_TRACE", "ZEPH_TRACE_EVENT"};
        for (size_t i = 0; i < saved_.size(); i++)
            saved_[i] ? setenv(names[i], saved_[i]->c_str(), 1) : unsetenv(names[i]);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::vector<std::optional<std::string>> saved_;
    std::string dir_;
};

TEST_F(VerbSink, AVerbsAccountReachesZephctlAndTheCallersTargetAlike) {
    const std::string file = dir_ + "/events.json";
    for (bool userTarget : {false, true}) {
        SCOPED_TRACE(userTarget ? "ZEPH_TRACE_EVENT set" : "no trace variable");
        if (userTarget) setenv("ZEPH_TRACE_EVENT", file.c_str(), 1);
        VerbEvents v = CollectVerbEvents(IssueUnknownVerb);
        EXPECT_EQ(EventNames(v), (std::vector<std::string>{"verb_start", "failure", "verb_end"}));
        ASSERT_TRUE(v.failure.is_object());
        EXPECT_EQ(v.malformedLines, 0u);
        if (!userTarget) continue;
        // The target gets the very events the sink got, in the same lines.
        VerbEvents fromFile = ParseVerbEvents(ReadPath(file));
        EXPECT_EQ(fromFile.events, v.events);
    }
    // The readable form too: a line an event, as for any caller.
    const std::string text = dir_ + "/trace.txt";
    setenv("ZEPH_TRACE", text.c_str(), 1);
    VerbEvents v = CollectVerbEvents(IssueUnknownVerb);
    const std::string lines = ReadPath(text);
    EXPECT_EQ((size_t)std::count(lines.begin(), lines.end(), '\n'), v.events.size()) << lines;
}

TEST_F(VerbSink, ALooksAccountReachesZephctlAlone) {
    const std::string file = dir_ + "/events.json", text = dir_ + "/trace.txt";
    setenv("ZEPH_TRACE_EVENT", file.c_str(), 1);
    setenv("ZEPH_TRACE", text.c_str(), 1);
    VerbEvents v = CollectVerbEvents([] {
        LookStart("START_ZEPH");
        LookEnd(PRC_PARAMETER_CHECK, SRC_BAD_FQCP_NAME);
    });
    EXPECT_GE(v.events.size(), 2u);
    EXPECT_TRUE(v.failure.is_object()) << "a failing look has its failure event";
    EXPECT_EQ(ReadPath(file), "");
    EXPECT_EQ(ReadPath(text), "");
}

TEST_F(VerbSink, EveryLowDescriptorTakenStillGivesTheAccount) {
    int devnull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devnull, 0);
    std::vector<int> held;
    for (int fd = 3; fd <= 9; fd++)
        if (fcntl(fd, F_GETFD) == -1) {
            ASSERT_EQ(dup2(devnull, fd), fd);
            held.push_back(fd);
        }
    VerbEvents v = CollectVerbEvents(IssueUnknownVerb);
    for (int fd : held)
        close(fd);
    close(devnull);
    EXPECT_TRUE(v.captured);
    EXPECT_EQ(v.events.size(), 3u);
}

TEST_F(VerbSink, AnIssueThatThrowsLeavesNoSinkBehind) {
    EXPECT_THROW(CollectVerbEvents([] {
                     IssueUnknownVerb();
                     throw 1;
                 }),
                 int);
    // The sink's string is gone: a verb now must not write to it (the
    // sanitizer build catches a write to freed memory).
    IssueUnknownVerb();
    VerbEvents v = CollectVerbEvents(IssueUnknownVerb);
    EXPECT_EQ(v.events.size(), 3u);
}

} // namespace
