// Several processes against one stand-in node home at once, through the
// real library, node and programs: three processes issue START_ZEPH with
// different aliases while four others define local and partner LUs over
// and over (each its own names, and a set that all of them define alike).
// Afterwards exactly one node runs, ZEPH.RSP is one whole version that
// reads back, and the node holds every definition exactly once: none lost,
// none doubled, the state files intact. One round of starts: a start
// through the node takes 15 s of fixed waits.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "APPCCFG.h"
#include "config/config.h"
#include "hardening_support.h"
#include "standin/node_home.h"
#include "support/services_fixture.h"

using namespace hardening;

namespace {

const char *const startAliases[] = {"CPA", "CPB", "CPC"};
const int starters = 3, definers = 4, ownLus = 12, sharedLus = 4;

std::string LocalName(int definer, int i) {
    return definer < 0 ? "SHR" + std::to_string(i)
                       : "L" + std::to_string(definer) + "N" + std::to_string(i);
}
std::string PartnerName(int definer, int i) {
    return definer < 0 ? "NETS.S" + std::to_string(i)
                       : "NETP.P" + std::to_string(definer) + "N" + std::to_string(i);
}
std::string PartnerAlias(int definer, int i) {
    return definer < 0 ? "PS" + std::to_string(i)
                       : "PA" + std::to_string(definer) + "N" + std::to_string(i);
}

// One definition through ZEPHAPI; true when the node accepted it.
bool DefineLocal(const std::string &name) {
    DEFINE_LOCAL_LU_ZEPH b = LocalLuBlock(name, name);
    ZEPHAPI(&b);
    return b.primary_rc == QVN_PRC_OK && b.secondary_rc == QVN_SRC_OK;
}
bool DefinePartner(const std::string &name, const std::string &alias) {
    std::vector<unsigned char> b = PartnerLuBlock(name, "", 0, "255.255.255.0", alias);
    ZEPHAPI(b.data());
    const DEFINE_PARTNER_LU *p = (const DEFINE_PARTNER_LU *)b.data();
    return p->primary_rc == QVN_PRC_OK && p->secondary_rc == QVN_SRC_OK;
}

// A definer: its own LUs and the shared ones, again and again for about
// three seconds (at most 40 rounds); exits with the number of refusals.
[[noreturn]] void Definer(int d) {
    int refused = 0;
    time_t until = time(nullptr) + 3;
    for (int round = 0; round < 40 && (round < 2 || time(nullptr) < until); ++round) {
        for (int i = 0; i < ownLus; ++i) {
            refused += !DefineLocal(LocalName(d, i));
            refused += !DefinePartner(PartnerName(d, i), PartnerAlias(d, i));
        }
        for (int i = 0; i < sharedLus; ++i) {
            refused += !DefineLocal(LocalName(-1, i));
            refused += !DefinePartner(PartnerName(-1, i), PartnerAlias(-1, i));
        }
    }
    _exit(refused > 100 ? 100 : refused);
}

// A starter: START_ZEPH, its block sent back on the pipe.
[[noreturn]] void Starter(int s, int fd) {
    START_ZEPH b = StartBlock("NETA.CP1", startAliases[s], "proc.invalid");
    ZEPHAPI(&b);
    ssize_t n = write(fd, &b, sizeof b);
    _exit(n == (ssize_t)sizeof b ? 0 : 1);
}

// Waits for pid at most until the deadline, then kills it.
int AwaitChild(pid_t pid, time_t deadline) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(20000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Processes : public ::testing::Test {
  protected:
    ScopedServices svc; // the real services and the stand-in node
    std::string home, savedDpath, savedPath;

    void SetUp() override {
        svc.Install();
        home = MakeTempDir("procs");
        ASSERT_FALSE(home.empty());
        ASSERT_EQ(InitNodeHome(home.c_str(), "BASE"), NODE_HOME_OK);
        const char *dpath = getenv("DPATH");
        savedDpath = dpath ? dpath : "";
        setenv("DPATH", home.c_str(), 1);
        const char *path = getenv("PATH");
        savedPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(ZEPH_TEST_BIN_DIR) + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        ResetNode(home.c_str()); // stops the node
        setenv("DPATH", savedDpath.c_str(), 1);
        setenv("PATH", savedPath.c_str(), 1);
        RemoveTree(home);
    }
};

TEST_F(Processes, StartsAndDefinitionsAtOnceLoseAndDoubleNothing) {
    std::vector<pid_t> startPids, definePids;
    int pipes[starters][2];
    for (int s = 0; s < starters; ++s) {
        ASSERT_EQ(pipe(pipes[s]), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipes[s][0]);
            Starter(s, pipes[s][1]);
        }
        close(pipes[s][1]);
        startPids.push_back(pid);
    }
    for (int d = 0; d < definers; ++d) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) Definer(d);
        definePids.push_back(pid);
    }

    time_t deadline = time(nullptr) + 120;
    for (int d = 0; d < definers; ++d)
        EXPECT_EQ(AwaitChild(definePids[d], deadline), 0) << "definer " << d << " was refused";
    int startBranches = 0;
    for (int s = 0; s < starters; ++s) {
        START_ZEPH b;
        memset(&b, 0, sizeof b);
        size_t got = 0;
        struct pollfd p = {pipes[s][0], POLLIN, 0};
        while (got < sizeof b && poll(&p, 1, 120000) == 1) {
            ssize_t n = read(pipes[s][0], (char *)&b + got, sizeof b - got);
            if (n <= 0) break;
            got += (size_t)n;
        }
        close(pipes[s][0]);
        EXPECT_EQ(AwaitChild(startPids[s], deadline), 0);
        ASSERT_EQ(got, sizeof b) << "starter " << s << " sent no result";
        EXPECT_EQ(b.primary_rc, PRC_OK) << "starter " << s;
        EXPECT_TRUE(b.secondary_rc == 0 || b.secondary_rc == SRC_VALUES_REPLACED);
        if (b.secondary_rc == 0) ++startBranches;
    }
    EXPECT_GE(startBranches, 1);

    // One node, running ZEPH.RSP.
    NODE_STATUS st;
    memset(&st, 0, sizeof st);
    ASSERT_EQ(GetNodeStatus(home.c_str(), &st), NODE_HOME_OK);
    EXPECT_EQ(st.phase, NODE_PHASE_ACTIVE);
    EXPECT_STREQ(st.active_config, "ZEPH");
    EXPECT_GT(st.pid, 0);

    // ZEPH.RSP is whole: it reads back, with one of the requested aliases.
    START_ZEPH rsp;
    memset(&rsp, 0, sizeof rsp);
    ParseConfig(&rsp, st.config_dir, "ZEPH", nullptr);
    EXPECT_EQ(rsp.primary_rc, 0) << ReadFile(std::string(st.config_dir) + "/ZEPH.RSP");
    EXPECT_TRUE(foundLocalCp && foundKorvel);
    std::string alias((char *)rsp.cp_alias, 8);
    EXPECT_TRUE(alias == Pad("CPA", 8) || alias == Pad("CPB", 8) || alias == Pad("CPC", 8))
        << alias;

    // Every definition exactly once.
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NODE_PARTNER_LU> partners;
    ASSERT_EQ(ListLocalLus(home.c_str(), &locals), NODE_HOME_OK);
    ASSERT_EQ(ListPartnerLus(home.c_str(), &partners), NODE_HOME_OK);
    std::map<std::string, int> localCount, partnerCount;
    for (const NODE_LOCAL_LU &l : locals)
        localCount[l.lu_name]++;
    for (const NODE_PARTNER_LU &p : partners)
        partnerCount[p.fqplu_name]++;
    std::map<std::string, int> wantLocal, wantPartner;
    for (int d = -1; d < definers; ++d)
        for (int i = 0; i < (d < 0 ? sharedLus : ownLus); ++i) {
            wantLocal[LocalName(d, i)] = 1;
            wantPartner[PartnerName(d, i)] = 1;
        }
    EXPECT_EQ(localCount, wantLocal);
    EXPECT_EQ(partnerCount, wantPartner);

    // STOP_ZEPH stops the one node.
    STOP_ZEPH stop;
    memset(&stop, 0, sizeof stop);
    stop.opcode = OP_STOP_ZEPH;
    ZEPHAPI(&stop);
    memset(&st, 0, sizeof st);
    ASSERT_EQ(GetNodeStatus(home.c_str(), &st), NODE_HOME_OK);
    EXPECT_EQ(st.phase, NODE_PHASE_STOPPED);
}

} // namespace
