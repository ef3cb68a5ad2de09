// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl apply against faults: killed (kill -9) at each phase, the disk
// full at each point of its writes (a small tmpfs in a private mount
// namespace), the store locked by another writer past the busy wait.
// Afterwards the node holds the LUs it held before or those the file
// gives, whole, never a mix, and the report (or, for a killed apply, the
// dry run after it) says which. A node whose view has no transaction call
// is applied to one step at a time, and the report says so.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

// n local and n partner LUs, each with an alias that starts with prefix.
std::string State(int n, char prefix) {
    std::string s = "local_lus:\n";
    char line[96];
    for (int i = 0; i < n; i++) {
        snprintf(line, sizeof line, "  - lu_name: L%05d\n    lu_alias: %c%05d\n", i, prefix, i);
        s += line;
    }
    s += "partner_lus:\n";
    for (int i = 0; i < n; i++) {
        snprintf(line, sizeof line, "  - fqplu_name: NETA.P%05d\n    plu_alias: %c%05d\n", i,
                 prefix + 1, i);
        s += line;
    }
    return s;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a node's LU listing holds, as one line an LU.
std::set<std::string> Held(const nlohmann::json &list) {
    std::set<std::string> held;
    for (const nlohmann::json &l : list["local_lus"])
        held.insert("L " + l["lu_name"].get<std::string>() + " " +
                    l["lu_alias"].get<std::string>());
    for (const nlohmann::json &p : list["partner_lus"])
        held.insert("P " + p["fqplu_name"].get<std::string>() + " " +
                    p["plu_alias"].get<std::string>());
    return held;
}

class ApplyFaultTest : public NodeHomeTest {
  protected:
    std::set<std::string> Held(const std::string &home) {
        CliResult r = Run({"lu", "list", "--json", "--home", home});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ::Held(r.Json());
    }
    // A home holding before's LUs, and the LUs a home holds after is applied.
    void Prepare(const std::string &before, const std::string &after) {
        oldFile_ = Write("old.yml", before);
        newFile_ = Write("new.yml", after);
        const std::string reference = FreshHome("reference");
        EXPECT_EQ(Run({"apply", newFile_, "--home", reference}).exitCode, 0);
        new_ = Held(reference);
        EXPECT_EQ(Run({"apply", oldFile_}).exitCode, 0);
        old_ = Held(home_);
        ASSERT_NE(old_, new_);
    }
    // The node holds one of the two whole; which: "old" or "new".
    std::string Holds(const std::string &home) {
        const std::set<std::string> held = Held(home);
        EXPECT_TRUE(held == old_ || held == new_)
            << held.size() << " LUs held, neither the " << old_.size() << " before nor the "
            << new_.size() << " of the file";
        return held == new_ ? "new" : "old";
    }
    // zephctl apply of the new file in the background, its trace events to
    // events; stdout and stderr to files of the test's.
    pid_t Spawn(const std::string &events, const std::vector<std::string> &extraEnv = {}) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            for (const std::string &e : env_)
                putenv(const_cast<char *>(e.c_str()));
            for (const std::string &e : extraEnv)
                putenv(const_cast<char *>(e.c_str()));
            setenv("ZEPH_TRACE_EVENT", events.c_str(), 1);
            int out = open((root_ + "/spawned.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execl(ZEPHCTL_PATH, ZEPHCTL_PATH, "apply", "--json", newFile_.c_str(), (char *)nullptr);
            _exit(127);
        }
        return pid;
    }

    std::string oldFile_, newFile_;
    std::set<std::string> old_, new_;
};

// Waits until the trace file holds text (or the process ended): true when
// it does.
bool WaitFor(const std::string &events, const std::string &text, pid_t pid) {
    for (int i = 0; i < 200000; i++) {
        if (ReadFile(events).find(text) != std::string::npos) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

// After a fault, what a dry run says agrees with what the node holds, and
// a second apply brings it to the file's state.
void ExpectTruthfulAfter(ApplyFaultTest *t, const std::string &holds,
                         const std::function<CliResult(std::vector<std::string>)> &run,
                         const std::string &newFile, size_t steps) {
    CliResult dry = run({"apply", "--json", "--dry-run", newFile});
    ASSERT_EQ(dry.exitCode, 0) << dry.out << dry.err;
    nlohmann::json j = dry.Json();
    if (holds == "new") {
        EXPECT_EQ(j["changed"], false);
    } else {
        EXPECT_EQ(j["lu_changes"]["steps"], steps) << "every change still to make";
        EXPECT_EQ(j["lu_changes"]["path"], "transaction");
    }
    (void)t;
    EXPECT_EQ(run({"apply", newFile}).exitCode, 0);
}

// Aliases of every LU changed: each a delete and a define, one transaction.
TEST_F(ApplyFaultTest, KilledAtEachPhaseTheNodeHoldsOneStateWhole) {
    const int n = 1500;
    const size_t steps = 4 * n;
    Prepare(State(n, 'A'), State(n, 'C'));
    const std::string events = root_ + "/events.json";
    const struct {
        const char *phase;
        const char *after; // the trace event to wait for; null: none
        int delayUs;       // then this long
    } points[] = {
        {"at once (the file read, the node held)", nullptr, 0},
        {"while the file is read", nullptr, 10000},
        {"while the plan is made and tried", nullptr, 40000},
        {"as the transaction starts", "\"transaction_start\"", 0},
        {"in the transaction", "\"transaction_start\"", 3000},
        {"late in the transaction", "\"transaction_start\"", 15000},
        {"once it ended, before the report", "\"transaction_end\"", 0},
    };
    for (const auto &p : points) {
        SCOPED_TRACE(p.phase);
        fs::remove(events);
        // Each point starts from the old state.
        ASSERT_EQ(Run({"apply", oldFile_}).exitCode, 0);
        ASSERT_EQ(Held(home_), old_);
        pid_t pid = Spawn(events);
        ASSERT_GT(pid, 0);
        if (p.after) WaitFor(events, p.after, pid);
        if (p.delayUs) std::this_thread::sleep_for(std::chrono::microseconds(p.delayUs));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string holds = Holds(home_);
        // The trace says whether the commit was reached.
        const std::string trace = ReadFile(events);
        if (trace.find("\"committed\"") != std::string::npos) {
            EXPECT_EQ(holds, "new");
        }
        if (trace.find("\"transaction_start\"") == std::string::npos) {
            EXPECT_EQ(holds, "old");
        }
        ExpectTruthfulAfter(
            this, holds, [this](std::vector<std::string> a) { return Run(a); }, newFile_, steps);
        EXPECT_EQ(Held(home_), new_);
    }
}

// Another writer holds the store: the apply waits for it, then gives up,
// and nothing of it lands; the report says so.
TEST_F(ApplyFaultTest, AStoreLockedPastTheBusyWaitChangesNothing) {
    // Enough LUs that the steps take a while to hand over before the
    // transaction begins.
    const int n = 1500;
    Prepare(State(n, 'A'), State(n, 'C'));
    const std::string db = home_ + "/state/lus.db";
    const std::string events = root_ + "/events.json";
    for (bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "locked once the transaction starts" : "locked from the start");
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
        bool locked = false;
        fs::remove(events);
        pid_t pid = -1;
        if (!atCommit) {
            locked = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            ASSERT_TRUE(locked);
            pid = Spawn(events);
        } else {
            // Stopped as its account of the transaction opens, the apply
            // has not begun the transaction yet when the lock can be had.
            pid = Spawn(events);
            ASSERT_TRUE(WaitFor(events, "LU_TRANSACTION", pid));
            kill(pid, SIGSTOP);
            locked = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            kill(pid, SIGCONT);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (locked) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        nlohmann::json r = nlohmann::json::parse(ReadFile(root_ + "/spawned.out"), nullptr, false);
        ASSERT_TRUE(r.is_object()) << ReadFile(root_ + "/spawned.out");
        const std::string holds = Holds(home_);
        EXPECT_EQ(r["lu_changes"]["node_holds"], holds);
        if (!locked) {
            ADD_FAILURE() << "the apply began its transaction before it could be stopped";
            continue;
        }
        EXPECT_EQ(holds, "old");
        EXPECT_NE(WEXITSTATUS(status), 0);
        const std::string all = r.dump();
        EXPECT_NE(all.find("locked by another process"), std::string::npos) << all;
        if (atCommit) {
            EXPECT_EQ(r["lu_changes"]["outcome"], "rolled_back");
            EXPECT_EQ(r["lu_changes"]["events"].back()["event"], "verb_end");
        }
    }
}

// The disk fills at each point of the apply's writes: a home on a small
// tmpfs (a private mount namespace of its own), all but free KiB of it
// taken. The file changes the aliases of 40 local LUs: each a delete and a
// define.
TEST_F(ApplyFaultTest, ADiskFullAtEachPointLeavesOneStateWhole) {
    if (geteuid() != 0 || access(UNSHARE_PATH, X_OK) != 0)
        GTEST_SKIP() << "needs root and unshare for a mount namespace";
    const std::string oldFile = Write("old.yml", State(40, 'A'));
    const std::string newFile = Write("new.yml", State(40, 'C'));
    const int frees[] = {0, 4, 8, 12, 16, 24, 48, 96, 192, 1024};
    for (bool oneByOne : {false, true}) {
        std::ostringstream script;
        script << "set -u\n";
        for (int free : frees) {
            const std::string mnt = root_ + "/fs" + std::to_string(free);
            const std::string out = root_ + "/" + (oneByOne ? "one" : "tx") + std::to_string(free);
            script << "mkdir -p '" << mnt << "' && mount -t tmpfs -o size=2m tmpfs '" << mnt
                   << "' || exit 90\n"
                   << "'" ZEPHCTL_PATH "' node init '" << mnt << "/h' >/dev/null || exit 91\n"
                   << "'" ZEPHCTL_PATH "' apply --home '" << mnt << "/h' '" << oldFile
                   << "' >/dev/null || exit 92\n"
                   << "'" ZEPHCTL_PATH "' lu list --json --home '" << mnt << "/h' > '" << out
                   << ".before'\n"
                   << "dd if=/dev/zero of='" << mnt << "/fill' bs=4096 2>/dev/null\n"
                   << "truncate -s -" << free << "K '" << mnt << "/fill'\n"
                   << (oneByOne ? "LD_LIBRARY_PATH='" NODE_WITHOUT_TRANSACTION_DIR "' " : "")
                   << "'" ZEPHCTL_PATH "' apply --json --home '" << mnt << "/h' '" << newFile
                   << "' > '" << out << ".json' 2>/dev/null\n"
                   << "echo $? > '" << out << ".rc'\n"
                   << (oneByOne ? "LD_LIBRARY_PATH='" NODE_WITHOUT_TRANSACTION_DIR "' " : "")
                   << "'" ZEPHCTL_PATH "' apply --home '" << mnt << "/h' '" << newFile << "' > '"
                   << out << ".txt' 2>&1\n"
                   << "rm -f '" << mnt << "/fill'\n"
                   << (oneByOne ? "LD_LIBRARY_PATH='" NODE_WITHOUT_TRANSACTION_DIR "' " : "")
                   << "'" ZEPHCTL_PATH "' apply --home '" << mnt << "/h' '" << newFile
                   << "' > /dev/null 2>&1\n"
                   << "'" ZEPHCTL_PATH "' lu list --json --home '" << mnt << "/h' > '" << out
                   << ".after'\n"
                   << "umount '" << mnt << "'\n";
        }
        const std::string path = Write("full.sh", script.str());
        CliResult r = RunProgram(UNSHARE_PATH, {"-m", "--propagation", "private", "sh", path});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::set<std::string> after = ::Held(nlohmann::json::parse(
            ReadFile(root_ + "/" + (oneByOne ? "one" : "tx") + "1024.after")));
        for (int free : frees) {
            const std::string out = root_ + "/" + (oneByOne ? "one" : "tx") + std::to_string(free);
            SCOPED_TRACE((oneByOne ? "one by one, " : "one transaction, ") + std::to_string(free) +
                         " KiB free");
            const std::set<std::string> before =
                ::Held(nlohmann::json::parse(ReadFile(out + ".before")));
            nlohmann::json rep = nlohmann::json::parse(ReadFile(out + ".json"), nullptr, false);
            ASSERT_TRUE(rep.is_object()) << ReadFile(out + ".json");
            const std::string holds = rep["lu_changes"]["node_holds"];
            const std::string text = ReadFile(out + ".txt");
            EXPECT_EQ(rep["lu_changes"]["path"], oneByOne ? "one_by_one" : "transaction");
            // No room at all: the reproduction, the steps rolled back.
            if (free == 0) {
                EXPECT_EQ(holds, "old");
            }
            if (!oneByOne) {
                // The second apply, with the disk still as full, fared as
                // the first: what it held is what the first left.
                EXPECT_TRUE(holds == "old" || holds == "new") << holds;
                EXPECT_EQ(std::stoi(ReadFile(out + ".rc")) == 0, holds == "new");
                if (holds == "old") {
                    EXPECT_EQ(rep["lu_changes"]["outcome"], "rolled_back") << rep.dump();
                    EXPECT_NE(text.find("none of the steps was made"), std::string::npos) << text;
                }
            } else if (holds == "mixed") {
                // One by one, a full disk after the delete batch leaves LUs
                // deleted and not defined again: the report says so of each.
                EXPECT_NE(rep.dump().find("the node holds none for it"), std::string::npos)
                    << rep.dump();
            }
            // With room again, the file's state whole.
            EXPECT_EQ(::Held(nlohmann::json::parse(ReadFile(out + ".after"))).size(), after.size());
            EXPECT_EQ(before.size(), 80u);
        }
        // With room enough, the file's state, and the old one with none.
        EXPECT_EQ(nlohmann::json::parse(ReadFile(root_ + "/" + (oneByOne ? "one" : "tx") +
                                                 "1024.json"))["lu_changes"]["node_holds"],
                  "new");
    }
}

// A node whose view has no transaction call: the steps one by one, and the
// report says so.
TEST_F(ApplyFaultTest, ANodeWithoutTheTransactionCallIsAppliedOneByOne) {
    Prepare(State(3, 'A'), State(3, 'C'));
    CliOptions o;
    o.env = {"LD_LIBRARY_PATH=" NODE_WITHOUT_TRANSACTION_DIR};
    CliResult dry = Run({"apply", "--json", "--dry-run", newFile_}, o);
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.Json()["lu_changes"]["path"], "one_by_one");
    CliResult r = Run({"apply", newFile_}, o);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("12 steps issued one by one (the node's view has no transaction call)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Held(home_), new_);
    // The stand-in itself: one transaction, and its account in the report.
    ASSERT_EQ(Run({"apply", oldFile_}).exitCode, 0);
    CliResult tx = Run({"apply", "--json", newFile_});
    ASSERT_EQ(tx.exitCode, 0) << tx.err;
    nlohmann::json c = tx.Json()["lu_changes"];
    EXPECT_EQ(c["path"], "transaction");
    EXPECT_EQ(c["outcome"], "committed");
    EXPECT_EQ(c["node_holds"], "new");
    EXPECT_EQ(c["steps"], 12);
    std::vector<std::string> names;
    for (const nlohmann::json &e : c["events"])
        names.push_back(e["event"]);
    EXPECT_EQ(names, (std::vector<std::string>{"verb_start", "transaction_start", "transaction_end",
                                               "verb_end"}));
    EXPECT_EQ(c["events"][1]["local_deletes"], 3);
    EXPECT_EQ(c["events"][1]["partner_defines"], 3);
    EXPECT_EQ(c["events"][2]["outcome"], "committed");
}

} // namespace
