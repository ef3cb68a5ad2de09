// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// A verb's events on a descriptor of zephctl's own: the variable names a
// free descriptor from 3 to 9 while the verb runs and is put back after it;
// descriptors in use stay untouched; any amount of output is collected; the
// caller's own ZEPH_TRACE_EVENT target still gets the lines. The verb here
// is a stand-in that writes fixture lines where the variable points.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tools/zephctl/event_capture.h"

using namespace zephctl;

namespace {

const char var[] = "ZEPH_TRACE_EVENT";

std::optional<std::string> Env() {
    const char *v = getenv(var);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void SetEnv(const std::optional<std::string> &v) {
    if (v)
        setenv(var, v->c_str(), 1);
    else
        unsetenv(var);
}

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Writes text where ZEPH_TRACE_EVENT points, one write per line, as the
// library does; notes the descriptor it used.
struct FakeVerb {
    std::string text;
    int usedFd = -1;
    void operator()() {
        const char *v = getenv(var);
        ASSERT_NE(v, nullptr);
        usedFd = atoi(v);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos) + 1;
            ASSERT_EQ(write(usedFd, text.data() + pos, end - pos), (ssize_t)(end - pos));
            pos = end;
        }
    }
};

std::string ReadPath(const std::string &path) {
    std::string s;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    close(fd);
    return s;
}

class EventCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = Env();
        char d[] = "/tmp/zephctl-capture-XXXXXX";
        ASSERT_NE(mkdtemp(d), nullptr);
        dir_ = d;
    }
    void TearDown() override {
        SetEnv(saved_);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::optional<std::string> saved_;
    std::string dir_;
};

TEST_F(EventCapture, AFreeDescriptorWhileTheVerbRunsAndTheVariableBackAfter) {
    // 3 and 4 are in use: they are not taken and still lead where they did.
    int devnull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devnull, 0);
    std::vector<int> held;
    for (int fd : {3, 4})
        if (!IsOpen(fd)) {
            ASSERT_EQ(dup2(devnull, fd), fd);
            held.push_back(fd);
        }
    // What each leads to before (one may have come open from the caller).
    struct stat before3, before4;
    ASSERT_EQ(fstat(3, &before3), 0);
    ASSERT_EQ(fstat(4, &before4), 0);

    for (std::optional<std::string> before :
         {std::optional<std::string>(), std::optional<std::string>("0"),
          std::optional<std::string>("")}) {
        SCOPED_TRACE(before ? "'" + *before + "'" : "unset");
        SetEnv(before);
        FakeVerb verb{"{\"event\":\"verb_start\"}\n{\"event\":\"verb_end\"}\n"};
        CapturedEvents c = CaptureEvents([&] { verb(); });
        EXPECT_TRUE(c.ok) << c.problem;
        EXPECT_EQ(c.text, verb.text);
        EXPECT_GE(verb.usedFd, 5);
        EXPECT_LE(verb.usedFd, 9);
        EXPECT_FALSE(IsOpen(verb.usedFd)) << "the capture descriptor stays open";
        EXPECT_EQ(Env(), before);
    }
    for (auto [fd, was] : {std::pair<int, struct stat>{3, before3}, {4, before4}}) {
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_dev, was.st_dev) << fd;
        EXPECT_EQ(st.st_ino, was.st_ino) << fd;
    }
    for (int fd : held)
        close(fd);
    close(devnull);
}

TEST_F(EventCapture, MoreThanAPipeHoldsIsCollectedWhole) {
    std::string text;
    for (int i = 0; text.size() < (1u << 20); i++)
        text += "{\"event\":\"node_call\",\"n\":" + std::to_string(i) + "}\n";
    FakeVerb verb{text};
    CapturedEvents c = CaptureEvents([&] { verb(); });
    ASSERT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.text.size(), text.size());
    EXPECT_EQ(c.text, text);
}

TEST_F(EventCapture, TheCallersOwnTargetStillGetsTheLines) {
    const std::string lines = "{\"event\":\"verb_start\"}\n{\"event\":\"verb_end\"}\n";
    // An absolute path: appended, created with mode 0600.
    std::string file = dir_ + "/events.json";
    ASSERT_EQ(setenv(var, file.c_str(), 1), 0);
    FakeVerb verb{lines};
    EXPECT_TRUE(CaptureEvents([&] { verb(); }).ok);
    EXPECT_TRUE(CaptureEvents([&] { verb(); }).ok);
    EXPECT_EQ(ReadPath(file), lines + lines);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Env(), file);

    // A descriptor of the caller's: a pipe's write end placed at 3 to 9.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int at = -1;
    for (int fd = 9; fd >= 3 && at < 0; fd--)
        if (!IsOpen(fd)) at = dup2(p[1], fd);
    ASSERT_GE(at, 3);
    close(p[1]);
    setenv(var, std::to_string(at).c_str(), 1);
    FakeVerb other{lines};
    EXPECT_TRUE(CaptureEvents([&] { other(); }).ok);
    EXPECT_NE(other.usedFd, at);
    EXPECT_TRUE(IsOpen(at));
    close(at);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        got.append(buf, (size_t)n);
    close(p[0]);
    EXPECT_EQ(got, lines);

    // A symbolic link at the last component is not followed.
    std::string target = dir_ + "/target", link = dir_ + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    setenv(var, link.c_str(), 1);
    EXPECT_TRUE(CaptureEvents([&] { verb(); }).ok);
    EXPECT_NE(access(target.c_str(), F_OK), 0) << "written through the link";

    // A FIFO without a reader is no regular file: nothing, and no wait.
    std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv(var, fifo.c_str(), 1);
    EXPECT_TRUE(CaptureEvents([&] { verb(); }).ok);
}

TEST_F(EventCapture, TargetsAsTheLibraryReadsThem) {
    struct Case {
        const char *value;
        TraceTarget::Kind kind;
        int fd;
    } cases[] = {
        {nullptr, TraceTarget::Off, -1},   {"", TraceTarget::Off, -1},
        {"0", TraceTarget::Off, -1},       {"false", TraceTarget::Off, -1},
        {"1", TraceTarget::Stderr, -1},    {"2", TraceTarget::Stderr, -1},
        {"true", TraceTarget::Stderr, -1}, {"TRUE", TraceTarget::Off, -1},
        {"3", TraceTarget::Descriptor, 3}, {"9", TraceTarget::Descriptor, 9},
        {"10", TraceTarget::Off, -1},      {"03", TraceTarget::Off, -1},
        {"-3", TraceTarget::Off, -1},      {"relative/path", TraceTarget::Off, -1},
        {"yes", TraceTarget::Off, -1},     {"/var/log/zeph.json", TraceTarget::File, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        TraceTarget t = ParseTraceTarget(c.value);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.fd, c.fd);
        EXPECT_EQ(t.path, c.kind == TraceTarget::File ? c.value : "");
    }
}

TEST_F(EventCapture, WithEveryDescriptorTakenTheVerbStillRuns) {
    int devnull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devnull, 0);
    std::vector<int> held;
    for (int fd = 3; fd <= 9; fd++)
        if (!IsOpen(fd)) {
            ASSERT_EQ(dup2(devnull, fd), fd);
            held.push_back(fd);
        }
    setenv(var, "0", 1);
    bool ran = false;
    std::optional<std::string> seen;
    CapturedEvents c = CaptureEvents([&] {
        ran = true;
        seen = Env();
    });
    for (int fd : held)
        close(fd);
    close(devnull);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.problem.find("3 to 9"), std::string::npos) << c.problem;
    EXPECT_EQ(seen, "0"); // the caller's own setting, untouched
    EXPECT_EQ(Env(), "0");
}

TEST_F(EventCapture, AVerbThatThrowsLeavesNothingBehind) {
    unsetenv(var);
    int used = -1;
    EXPECT_THROW(CaptureEvents([&] {
                     used = atoi(getenv(var));
                     throw 1;
                 }),
                 int);
    EXPECT_FALSE(Env().has_value());
    ASSERT_GE(used, 3);
    EXPECT_FALSE(IsOpen(used));
}

} // namespace
