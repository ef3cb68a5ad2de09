// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// "zephctl node log" on logs the node did not write as it writes them: the
// last lines of a log with a long run without a line end, a log cut in
// place and written again while it is followed, and a link or a FIFO at
// the log's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/zephctl/admin/node_log_view.h"

using zephctl::FollowLogFile;
using zephctl::ReadLastLogLines;

namespace {

struct Dir {
    std::string path = zephtest::MakeTempDir("node-log");
    ~Dir() { zephtest::RemoveTree(path); }
};

void Write(const std::string &path, const std::string &text, bool append = false) {
    std::ofstream(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
}

std::string ManyLines(int from, int to) {
    std::string text;
    for (int i = from; i < to; i++)
        text += "line " + std::to_string(i) + "\n";
    return text;
}
std::vector<std::string> LineList(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i < to; i++)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST(NodeLogView, TheLastLinesWhateverTheFileHolds) {
    Dir dir;
    const std::string log = dir.path + "/node.log";
    const std::string run(3 * 65536 + 17, '\0'); // across blocks, no line end
    const std::string cut = std::string(16384, '\0') + " [" + std::to_string(run.size() - 16384) +
                            " more bytes of this line not shown]";
    struct Case {
        const char *what;
        std::string text;
        long count;
        std::vector<std::string> lines;
    } cases[] = {
        {"two of three", "a\nb\nc\n", 2, {"b", "c"}},
        {"a last line without its end", "a\nb\nc", 2, {"b", "c"}},
        {"more than there are", "a\nb\n", 5, {"a", "b"}},
        {"none asked", "a\n", 0, {}},
        {"all", "a\n\nb\n", -1, {"a", "", "b"}},
        {"lines across a block boundary", ManyLines(0, 7000), 6000, LineList(1000, 7000)},
        {"a long run without a line end, cut", "first\n" + run + "\nlast\n", 2, {cut, "last"}},
        {"the run alone", run, 2, {cut}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write(log, c.text);
        std::vector<std::string> lines;
        std::string why;
        ASSERT_TRUE(ReadLastLogLines(log, c.count, &lines, &why)) << why;
        EXPECT_TRUE(lines == c.lines) << lines.size() << " lines";
    }
}

TEST(NodeLogView, ALinkOrAFifoAtTheLogsNameIsRefused) {
    Dir dir;
    const std::string log = dir.path + "/node.log", secret = dir.path + "/secret";
    Write(secret, "not the log\n");
    ASSERT_EQ(symlink(secret.c_str(), log.c_str()), 0);
    std::vector<std::string> lines;
    std::string why;
    EXPECT_FALSE(ReadLastLogLines(log, 10, &lines, &why));
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    EXPECT_TRUE(lines.empty());
    std::ostringstream out;
    EXPECT_EQ(FollowLogFile(log, 0, out, 10, &why), 1);
    EXPECT_EQ(out.str(), "");
    unlink(log.c_str());
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    EXPECT_FALSE(ReadLastLogLines(log, 10, &lines, &why)); // at once, not waiting for a writer
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

// The follower in a child, writing to a file, until SIGINT.
pid_t Follow(const std::string &log, long long offset, const std::string &out) {
    pid_t pid = fork();
    if (pid == 0) {
        std::ofstream o(out, std::ios::binary);
        std::string why;
        int status = FollowLogFile(log, offset, o, 20, &why);
        o.flush();
        _exit(status);
    }
    return pid;
}

std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; i++)
        text += "2027-01-04T08:00:00Z qvnode[1]: line " + std::to_string(i) + "\n";
    return text;
}

TEST(NodeLogView, FollowingSeesALogCutInPlaceAndWrittenAgainInWholeLines) {
    Dir dir;
    const std::string log = dir.path + "/node.log", out = dir.path + "/out";
    Write(log, Lines(0, 5));
    pid_t pid = Follow(log, (long long)Lines(0, 5).size(), out);
    ASSERT_GT(pid, 0);
    Write(log, Lines(5, 6), true);
    for (int i = 0; i < 500 && zephtest::ReadFile(out).find("line 5\n") == std::string::npos; i++)
        usleep(10000);
    // Cut in place and written again, past the old length, between two looks.
    {
        int fd = open(log.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        const std::string again = Lines(100, 140);
        ASSERT_EQ(write(fd, again.data(), again.size()), (ssize_t)again.size());
        close(fd);
    }
    for (int i = 0; i < 500 && zephtest::ReadFile(out).find("line 139\n") == std::string::npos; i++)
        usleep(10000);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(zephtest::ReadFile(out), Lines(5, 6) + Lines(100, 140));
}

} // namespace
