// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support for the stand-in node (see standin_support.h).
#include "tests/standin/standin_support.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "api/ZEPHAPI.h"
#include "base/monotonic_ms.h"
#include "node/QVKAPI.h"
#include "names/names.h"
#include "standin/node_home.h"

// POSIX leaves this declaration to the program. Passing environ on is what lets a test's setenv of
// DPATH reach the programs it runs.
extern char **environ;

TempNodeHome::TempNodeHome(const char *defaultConfig) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeph-standin-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        // dir stays empty here, which tells the destructor that there is nothing to remove and
        // that DPATH was not touched.
        return;
    }
    dir = buf.data();
    configDir = dir + "/config";
    const char *old = getenv("DPATH");
    // The flag keeps an unset DPATH apart from an empty one, so the destructor can restore either.
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    hadDpath = old != nullptr;
    if (old) savedDpath = old;
    setenv("DPATH", dir.c_str(), 1);
    int rc = InitNodeHome(dir.c_str(), defaultConfig);
    if (rc != NODE_HOME_OK) ADD_FAILURE() << "InitNodeHome: " << DescribeNodeHomeResult(rc);
}

TempNodeHome::~TempNodeHome() {
    if (dir.empty()) return;
    // Stops any node of this home before its files go.
    ResetNode(dir.c_str());
    std::error_code ec;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(dir, ec);
    if (hadDpath)
        setenv("DPATH", savedDpath.c_str(), 1);
    else
        unsetenv("DPATH");
}

// Binary mode keeps carriage returns, line feeds and NUL bytes exactly as given. The stream closes
// on return, so the file is complete before a caller hands the path to a program.
std::string TempNodeHome::WriteConfig(const std::string &name, const std::string &text) const {
    std::string path = configDir + "/" + name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return path;
}

std::string NodeProgram(const char *name) {
    return std::string(ZEPH_TEST_BIN_DIR) + "/" + name;
}

// Gives back the untouched default result if a pipe or the spawn fails. argv[0] must be a path,
// since posix_spawn does not search PATH. Only a normal exit sets exitCode; a program ended by a
// signal leaves the default.
ProgramResult RunProgram(const std::vector<std::string> &argv) {
    ProgramResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec leaves the child just the copies at descriptors 1 and 2, because dup2 clears
    // the flag on them. Otherwise a process started by the child could inherit a spare write end
    // and keep the read loop below waiting.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed before reading, or the pipes would never report their
    // end.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    // Both pipes are read until the program's end; a program that runs
    // longer than a minute is killed.
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open = 2;
    uint64_t start = MonotonicMs();
    while (open > 0) {
        if (MonotonicMs() - start > 60000) {
            kill(pid, SIGKILL);
            break;
        }
        // The one-second limit brings the loop back to the time check above even when the program
        // prints nothing.
        int n = poll(fds, 2, 1000);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, (size_t)got);
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the finished pipe drops out while the
                // other is still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto &p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    // The wait is repeated when a signal interrupts it, so the child is still reaped and its
    // status is valid.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// The condition is tested before the time limit, so it runs at least once: a limit of 20 tests at
// 0, 10 and 20 ms. Only the sleeps are counted, so a slow condition stretches the real time.
bool WaitUntil(const std::function<bool()> &pred, int timeoutMs) {
    for (int waited = 0;; waited += 10) {
        if (pred()) return true;
        if (waited >= timeoutMs) return false;
        struct timespec t = {0, 10 * 1000000L};
        nanosleep(&t, nullptr);
    }
}

// A failed query gives -1, which keeps it apart from 0, the status of a node that is not running.
int QueryNodeStatus() {
    uint32_t status = 0;
    char name[9];
    if (QvkQueryStatus(QVK_STATUS_NODE, &status, name) != 0) return -1;
    return (int)status;
}

bool IsProcessAlive(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return false;
    // The line reads like "12 (name) S ...", and the name may itself hold blanks and parentheses.
    // The state letter is therefore looked up two characters after the last ')'. Z marks a process
    // that has ended but is not yet reaped, which counts as dead.
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// An unfinished last line counts too: "a\nb" gives 2 and "a\n" gives 1.
size_t CountLines(const std::string &text) {
    size_t n = 0;
    for (char c : text)
        if (c == '\n') ++n;
    if (!text.empty() && text.back() != '\n') ++n;
    return n;
}

// The sample has to end with a line end, or KORVEL would run on from its last line.
std::string SampleWithKorvel(const std::string &sample) {
    return sample +
           "KORVEL = (\r\n      SNASUFFIX = zeph.example\r\n      CONNWAIT_SECS = 30\r\n)\r\n";
}

// A file that cannot be opened gives an empty string and no error.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void PutAscii(unsigned char *field, size_t width, const char *text) {
    memset(field, ' ', width);
    memcpy(field, text, strnlen(text, width));
}

// The block starts out zeroed, so any field not set here is 0. The name is padded before it is
// converted, so its blanks are converted too, while the alias is not converted.
DEFINE_LOCAL_LU_ZEPH MakeLocalLu(const char *name, const char *alias) {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_NODE_DEFINE_LOCAL_LU;
    PutAscii(b.lu_name, sizeof b.lu_name, name);
    Asc2Bcd(b.lu_name, b.lu_name, sizeof b.lu_name);
    PutAscii(b.lu_alias, sizeof b.lu_alias, alias);
    return b;
}

// Returns one block holding the fixed part and then 8 bytes for each alternate alias, cut or
// padded with blanks to fit. The count is stored in a single byte, so at most 255 alternates can
// be described.
std::vector<unsigned char> MakePartnerLu(const char *fqName, const char *alias,
                                         const std::vector<std::string> &altAliases) {
    std::vector<unsigned char> block(DEFINE_PARTNER_LU_SIZE(altAliases.size()), 0);
    DEFINE_PARTNER_LU b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_NODE_DEFINE_PARTNER_LU;
    PutAscii(b.fqplu_name, sizeof b.fqplu_name, fqName);
    Asc2Bcd(b.fqplu_name, b.fqplu_name, sizeof b.fqplu_name);
    PutAscii(b.plu_alias, sizeof b.plu_alias, alias);
    b.default_routing_preference = 1;
    b.num_of_alt_aliases = (unsigned char)altAliases.size();
    memcpy(block.data(), &b, sizeof b);
    for (size_t i = 0; i < altAliases.size(); ++i)
        PutAscii(block.data() + sizeof b + 8 * i, 8, altAliases[i].c_str());
    return block;
}
