// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Several processes against one stand-in node home at once, through the
// real library, node and programs. Processes issue START_ZEPH at once with
// different requests (while, in one test, four others define local and
// partner LUs over and over). Exactly one of them takes the start branch
// (the setup tool runs once, on the ZEPH.RSP that the node then runs, and
// that file is never replaced afterwards); every other one waits for it,
// then compares: its block comes back with the running values, 0/0 when
// it asked for them and SRC_VALUES_REPLACED otherwise. The node holds
// every definition exactly once. Two zephctl starts at once report what
// the verb did under its lock, from its own events: one start, one
// comparison. One round of starts each: a start through the node takes
// 15 s of fixed waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#ifdef ZEPHCTL_PATH
#include <nlohmann/json.hpp>
#endif

#include "api/ZEPHAPI.h"
#include "node/APPCCFG.h"
#include "config/config.h"
#include "tests/hardening/hardening_support.h"
#include "standin/node_home.h"
#include "tests/support/services_fixture.h"

using namespace hardening;

namespace {

const int definers = 4, ownLus = 12, sharedLus = 4;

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
[[noreturn]] void Starter(START_ZEPH b, int fd) {
    ZEPHAPI(&b);
    ssize_t n = write(fd, &b, sizeof b);
    _exit(n == (ssize_t)sizeof b ? 0 : 1);
}

// The eight configuration values that the comparison looks at, as bytes.
std::string Values(const START_ZEPH &b) {
    std::string v((const char *)b.fqcp_name, sizeof b.fqcp_name);
    v.append((const char *)b.cp_alias, sizeof b.cp_alias);
    const uint16_t timers[] = {b.connection_retry_secs, b.unacked_dg_retry_secs,
                               b.unsent_dg_retry_secs, b.inactivity_timer_secs, b.conwait_secs};
    v.append((const char *)timers, sizeof timers);
    v.append((const char *)b.domain_name_suffix, sizeof b.domain_name_suffix);
    return v;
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

#ifdef ZEPHCTL_PATH
// zephctl --json with args, its standard output on the returned pipe and
// its standard error discarded; -1 when it cannot be started.
pid_t SpawnZephctl(const std::vector<std::string> &args, const std::string &zephctl, int *out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(zephctl.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, zephctl.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid < 0)
        close(fds[0]);
    else
        *out = fds[0];
    return pid;
}

// All of fd until its end (or 120 s without a byte), then closed.
std::string ReadToEnd(int fd) {
    std::string text;
    char buf[4096];
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, 120000) == 1) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, (size_t)n);
    }
    close(fd);
    return text;
}
#endif

class Processes : public ::testing::Test {
  protected:
    ScopedServices svc; // the real services and the stand-in node
    std::string home, tools, savedDpath, savedPath;
    std::vector<START_ZEPH> requests, results;
    std::vector<pid_t> startPids;
    std::vector<int> startPipes;

    void SetUp() override {
        svc.Install();
        home = MakeTempDir("procs");
        tools = MakeTempDir("procs-tools");
        ASSERT_FALSE(home.empty());
        ASSERT_FALSE(tools.empty());
        ASSERT_EQ(InitNodeHome(home.c_str(), "BASE"), NODE_HOME_OK);
        const char *dpath = getenv("DPATH");
        savedDpath = dpath ? dpath : "";
        setenv("DPATH", home.c_str(), 1);
        // The setup tool, first on PATH, keeps a copy of each file it is run
        // on (one per start branch), then runs the stand-in's own.
        ASSERT_TRUE(WriteFile(tools + "/QVSETUP.EXE",
                              "#!/bin/sh\ncp \"$2\" '" + tools + "/setup.'$$\nexec '" +
                                  ZEPH_TEST_BIN_DIR + "/QVSETUP.EXE' \"$@\"\n",
                              0755));
        const char *path = getenv("PATH");
        savedPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (tools + ":" + ZEPH_TEST_BIN_DIR + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        ResetNode(home.c_str()); // stops the node
        setenv("DPATH", savedDpath.c_str(), 1);
        setenv("PATH", savedPath.c_str(), 1);
        RemoveTree(home);
        RemoveTree(tools);
    }

    // One process per request, all issuing START_ZEPH at once.
    void ForkStarters() {
        for (const START_ZEPH &r : requests) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(fds[0]);
                Starter(r, fds[1]);
            }
            close(fds[1]);
            startPids.push_back(pid);
            startPipes.push_back(fds[0]);
        }
    }
    // Every starter's block, in request order.
    void CollectStarters(time_t deadline) {
        for (size_t s = 0; s < startPids.size(); ++s) {
            START_ZEPH b;
            memset(&b, 0, sizeof b);
            size_t got = 0;
            struct pollfd p = {startPipes[s], POLLIN, 0};
            while (got < sizeof b && poll(&p, 1, 120000) == 1) {
                ssize_t n = read(startPipes[s], (char *)&b + got, sizeof b - got);
                if (n <= 0) break;
                got += (size_t)n;
            }
            close(startPipes[s]);
            EXPECT_EQ(AwaitChild(startPids[s], deadline), 0);
            ASSERT_EQ(got, sizeof b) << "starter " << s << " sent no result";
            results.push_back(b);
        }
    }
    // One start branch, whose ZEPH.RSP the node runs; every block holds the
    // running values with the codes its request deserves.
    void ExpectOneStartAndTruthfulAnswers() {
        NODE_STATUS st;
        memset(&st, 0, sizeof st);
        ASSERT_EQ(GetNodeStatus(home.c_str(), &st), NODE_HOME_OK);
        EXPECT_EQ(st.phase, NODE_PHASE_ACTIVE);
        EXPECT_STREQ(st.active_config, "ZEPH");
        EXPECT_GT(st.pid, 0);

        std::string rspPath = std::string(st.config_dir) + "/ZEPH.RSP";
        std::vector<std::string> setups;
        for (const std::string &n : ListDir(tools))
            if (n.rfind("setup.", 0) == 0) setups.push_back(n);
        ASSERT_EQ(setups.size(), 1u) << "start branches taken";
        // The file the node was set up and started with is ZEPH.RSP as it is.
        EXPECT_EQ(ReadFile(tools + "/" + setups[0]), ReadFile(rspPath));

        START_ZEPH running;
        memset(&running, 0, sizeof running);
        RSP_PARSE_RESULT read;
        memset(&read, 0, sizeof read);
        ParseConfig(&running, st.config_dir, "ZEPH", RSP_READ, &read);
        ASSERT_EQ(running.primary_rc, 0) << ReadFile(rspPath);
        ASSERT_TRUE(read.foundLocalCp && read.foundKorvel);

        int asked = 0;
        for (size_t s = 0; s < results.size(); ++s) {
            SCOPED_TRACE("starter " + std::to_string(s));
            // The request as the verb completes it: the defaults filled in.
            START_ZEPH completed = requests[s];
            completed.connection_retry_secs = 300;
            completed.unacked_dg_retry_secs = 10;
            completed.unsent_dg_retry_secs = 3;
            completed.inactivity_timer_secs = 30;
            completed.conwait_secs = 30;
            bool same = Values(completed) == Values(running);
            asked += same;
            EXPECT_EQ(results[s].primary_rc, PRC_OK);
            EXPECT_EQ(results[s].secondary_rc, same ? 0u : SRC_VALUES_REPLACED);
            EXPECT_EQ(Values(results[s]), Values(running));
        }
        EXPECT_GE(asked, 1) << "the node runs nobody's request";
    }
};

TEST_F(Processes, StartsAndDefinitionsAtOnceLoseAndDoubleNothing) {
    for (const char *alias : {"CPA", "CPB", "CPC"})
        requests.push_back(StartBlock("NETA.CP1", alias, "proc.invalid"));
    ForkStarters();
    std::vector<pid_t> definePids;
    for (int d = 0; d < definers; ++d) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) Definer(d);
        definePids.push_back(pid);
    }

    time_t deadline = time(nullptr) + 120;
    for (int d = 0; d < definers; ++d)
        EXPECT_EQ(AwaitChild(definePids[d], deadline), 0) << "definer " << d << " was refused";
    CollectStarters(deadline);
    ASSERT_EQ(results.size(), requests.size());
    ExpectOneStartAndTruthfulAnswers();

    // Every definition exactly once.
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NodePartnerLu> partners;
    ASSERT_EQ(ListLocalLus(home.c_str(), &locals), NODE_HOME_OK);
    ASSERT_EQ(ListPartnerLus(home.c_str(), &partners), NODE_HOME_OK);
    std::map<std::string, int> localCount, partnerCount;
    for (const NODE_LOCAL_LU &l : locals)
        localCount[l.lu_name]++;
    for (const NodePartnerLu &p : partners)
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
    NODE_STATUS st;
    STOP_ZEPH stop;
    memset(&stop, 0, sizeof stop);
    stop.opcode = OP_STOP_ZEPH;
    ZEPHAPI(&stop);
    memset(&st, 0, sizeof st);
    ASSERT_EQ(GetNodeStatus(home.c_str(), &st), NODE_HOME_OK);
    EXPECT_EQ(st.phase, NODE_PHASE_STOPPED);
}

TEST_F(Processes, FiveStartsAtOnceGiveOneStartAndTruthfulComparisons) {
    // Four different requests, and the first one twice.
    requests = {StartBlock("NETA.CP1", "CPA", "a.proc.invalid"),
                StartBlock("NETA.CP2", "CPB", "a.proc.invalid"),
                StartBlock("NETA.CP1", "CPC", "c.proc.invalid"),
                StartBlock("NETB.CP4", "CPD", "d.proc.invalid"),
                StartBlock("NETA.CP1", "CPA", "a.proc.invalid")};
    ForkStarters();
    CollectStarters(time(nullptr) + 120);
    ASSERT_EQ(results.size(), requests.size());
    ExpectOneStartAndTruthfulAnswers();
}

} // namespace

namespace {

TEST_F(Processes, TwoZephctlStartsAtOnceReportTheBranchEachTook) {
#ifndef ZEPHCTL_PATH
    GTEST_SKIP() << "built without zephctl";
#else
    std::vector<pid_t> pids;
    std::vector<int> outs;
    for (const char *name : {"NETA.CP1", "NETA.CP2"}) {
        int out = -1;
        pid_t pid = SpawnZephctl({"--json", "start", "-n", name}, ZEPHCTL_PATH, &out);
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
        outs.push_back(out);
    }
    time_t deadline = time(nullptr) + 120;
    int starts = 0, compares = 0;
    for (size_t i = 0; i < pids.size(); ++i) {
        SCOPED_TRACE("zephctl " + std::to_string(i));
        std::string text = ReadToEnd(outs[i]);
        const int status = AwaitChild(pids[i], deadline);
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(j.is_object()) << text;
        // The one that found the other's name running did not get its
        // request: exit status 1, with the field that differs.
        EXPECT_EQ(status, j["branch"] == "start" ? 0 : 1) << text;
        // The branch the report names is the one the verb's own event gives.
        std::string told;
        for (const auto &e : j["events"])
            if (e.value("event", "") == "branch") told = e.value("branch", "");
        EXPECT_EQ(j["branch"], told) << text;
        if (j["branch"] == "start") {
            starts++;
            EXPECT_EQ(j["changed"], true);
            EXPECT_EQ(j["secondary_rc_name"], "");
        } else {
            compares++;
            EXPECT_EQ(j["branch"], "compare") << text;
            EXPECT_EQ(j["changed"], false);
            // The other's name runs: this request's values were replaced.
            EXPECT_EQ(j["secondary_rc_name"], "SRC_VALUES_REPLACED");
            ASSERT_TRUE(j["differences"].is_array()) << text;
            ASSERT_GE(j["differences"].size(), 1u) << text;
            EXPECT_EQ(j["differences"][0]["field"], "fqcp_name") << text;
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(compares, 1);
    size_t setups = 0;
    for (const std::string &n : ListDir(tools))
        setups += n.rfind("setup.", 0) == 0;
    EXPECT_EQ(setups, 1u) << "start branches taken";
#endif
}

} // namespace
