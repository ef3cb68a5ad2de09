// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A FIFO at the name of a state file: every reader of the node's state (the
// status and the definitions zephctl shows, the two kernel queries,
// QVSTART, QVSTOP) returns at once and reports the state unusable where it
// reads that file, instead of waiting for good for a writer that never
// comes. Each operation runs in a
// child of its own with a bounded wait, so a regression fails the test
// rather than hang it.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "node/QVKAPI.h"
#include "standin/lu_db.h"
#include "standin/node_codes.h"
#include "standin/node_home.h"
#include "standin/node_state.h"
#include "tests/standin/standin_support.h"

namespace {

const int kBoundMs = 10000;

// Runs body in a child; its exit code, or -1 when it did not end within
// the bound (it is then killed).
int RunBounded(const std::function<int()> &body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) _exit(body() & 0xFF);
    int status = 0;
    for (int waited = 0; waited < kBoundMs; waited += 10) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        struct timespec t = {0, 10 * 1000000L};
        nanosleep(&t, nullptr);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// 0 when the operation succeeded, 1 when it reported a failure.
// What `zephctl node status` reads.
int NodeStatus(const char *home) {
    NODE_STATUS s;
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NodePartnerLu> partners;
    return GetNodeStatus(home, &s) == NODE_HOME_OK && ListLocalLus(home, &locals) == NODE_HOME_OK &&
                   ListPartnerLus(home, &partners) == NODE_HOME_OK
               ? 0
               : 1;
}
int QueryServices(const char *) {
    QVKKERNELQSERV rec;
    uint32_t count = 1;
    return QvkQueryServices(QVK_SERVICES_KERNEL, QVK_SERVICES_LEVEL, &rec, &count) == 0 ? 0 : 1;
}
int QueryStatus(const char *) {
    uint32_t status = 0;
    char name[9];
    return QvkQueryStatus(QVK_STATUS_NODE, &status, name) == 0 ? 0 : 1;
}
int Exec(const std::string &program, const std::string &arg) {
    execl(program.c_str(), program.c_str(), arg.c_str(), (char *)nullptr);
    return 127;
}

struct StateFileCase {
    const char *file;
    // What each reader must report: 0 success (the file is not one it
    // reads, or, for QVSTOP, one it replaces), 1 failure; for the programs
    // their exit code.
    int status, services, query, start, stop;
    // The LU store made before the FIFO is put in place.
    bool withStore = false;
};

class NonRegularStateFile : public ::testing::TestWithParam<StateFileCase> {};

void PrintTo(const StateFileCase &c, std::ostream *os) {
    *os << c.file;
}

TEST_P(NonRegularStateFile, EveryReaderReturnsAtOnce) {
    const StateFileCase &c = GetParam();
    TempNodeHome home;
    std::string zeph =
        home.WriteConfig("ZEPH.RSP", SampleWithKorvel(ReadFile(home.configDir + "/SAMPLE.RSP")));
    if (c.withStore) {
        ASSERT_EQ(ResetNode(home.dir.c_str()), NODE_HOME_OK);
    }
    std::string path = home.dir + "/" NODE_STATE_DIR "/" + c.file;
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path << ": " << strerror(errno);
    // Gone before the home is cleaned up in this process, which reads the
    // state too.
    struct RemoveAtEnd {
        std::string path;
        ~RemoveAtEnd() { unlink(path.c_str()); }
    } removeAtEnd{path};
    const char *dir = home.dir.c_str();
    EXPECT_EQ(RunBounded([&] { return NodeStatus(dir); }), c.status);
    EXPECT_EQ(RunBounded([&] { return QueryServices(dir); }), c.services);
    EXPECT_EQ(RunBounded([&] { return QueryStatus(dir); }), c.query);
    EXPECT_EQ(RunBounded([&] { return Exec(NodeProgram("QVSTART"), zeph); }), c.start);
    EXPECT_EQ(RunBounded([&] { return Exec(NodeProgram("QVSTOP"), "ABNORMAL"); }), c.stop);
}

INSTANTIATE_TEST_SUITE_P(
    EachStateFile, NonRegularStateFile,
    ::testing::Values(
        // QVSTART does not read node.cfg: the node starts, QVSTOP stops it.
        StateFileCase{NODE_CFG_FILE, 1, 1, 0, NODE_EXIT_OK, NODE_EXIT_OK},
        // With no node running, QVSTOP replaces the unreadable record.
        StateFileCase{NODE_RUNNING_FILE, 1, 1, 1, NODE_EXIT_STATE, NODE_EXIT_OK},
        StateFileCase{NODE_LU_STORE_FILE, 1, 0, 0, NODE_EXIT_OK, NODE_EXIT_OK},
        StateFileCase{NODE_LU_STORE_WAL, 1, 0, 0, NODE_EXIT_OK, NODE_EXIT_OK, true},
        StateFileCase{NODE_LU_STORE_SHM, 1, 0, 0, NODE_EXIT_OK, NODE_EXIT_OK, true},
        // An older home's files, carried over when the store is made.
        StateFileCase{NODE_LOCAL_LUS_FILE, 1, 0, 0, NODE_EXIT_OK, NODE_EXIT_OK},
        StateFileCase{NODE_PARTNER_LUS_FILE, 1, 0, 0, NODE_EXIT_OK, NODE_EXIT_OK},
        // The queries take no lock; the programs do.
        StateFileCase{NODE_STATE_LOCK_FILE, 0, 0, 0, NODE_EXIT_STATE, NODE_EXIT_STATE},
        // Without a running record the node lock is not consulted.
        StateFileCase{NODE_PROCESS_LOCK_FILE, 0, 0, 0, NODE_EXIT_STATE, NODE_EXIT_STATE}),
    [](const ::testing::TestParamInfo<StateFileCase> &i) {
        std::string name;
        for (const char *p = i.param.file; *p; ++p)
            name += isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

} // namespace
