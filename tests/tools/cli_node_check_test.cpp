// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl node check: every check in order, and each broken in turn in a
// node home of the test's own: the first failing check names what broke,
// the file or program, and the system's reason.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/tools/cli_run.h"

namespace {

// Runs zephctl's node check as a program of its own and compares its JSON report with a fixed list
// of check titles. One test takes a ready home and walks the whole report. The other goes through
// a table of breakages: for each it builds a new home, applies one breakage to the files or the
// run's environment, and asks which check fails first. The host name's check depends on the
// machine running the tests, so neither test demands that it pass.
void WriteText(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Titles are compared by exact text and by position, and the tests also pick entries by number. A
// title inserted in the middle shifts those numbers, the 10 of hostCheck included.
const char *const checkOrder[] = {
    "DPATH is set",
    "QV.INI found along DPATH",
    "QV.INI is a regular readable file of sane size",
    "QVCONFIGPATH is set in QV.INI",
    "the configuration directory is a writable directory",
    "the node names its default configuration",
    "the default configuration's response file reads and parses",
    "QVSETUP.EXE found on PATH and executable",
    "QVSTART found on PATH and executable",
    "QVSTOP found on PATH and executable",
    "host name resolves to an IPv4 address that is not loopback",
};
const char *const hostCheck = checkOrder[10];

class NodeCheckTest : public NodeHomeTest {
  protected:
    // The first failed check other than the host's (which this host decides).
    nlohmann::json FirstFailure(const nlohmann::json &checks) {
        // Report order decides: one breakage may fail later checks too, and those are passed over.
        // The titles are compared as JSON strings, by content and not by pointer.
        for (const nlohmann::json &c : checks)
            if (!c["ok"].get<bool>() && c["what"] != hostCheck) return c;
        // A null value means that nothing but possibly the host's check failed; the caller tests
        // for it before reading fields.
        return nlohmann::json();
    }
};

TEST_F(NodeCheckTest, AReadyHomePassesEveryCheckInOrder) {
    CliResult r = Run({"node", "check", "--json"});
    nlohmann::json j = r.Json();
    // A wrong count ends the test here, because the loop takes one entry for each title.
    ASSERT_EQ(j["checks"].size(), std::size(checkOrder)) << r.out;
    bool allOk = true;
    for (size_t i = 0; i < std::size(checkOrder); i++) {
        const nlohmann::json &c = j["checks"][i];
        EXPECT_EQ(c["what"], checkOrder[i]);
        // The host's check counts here too, since it also decides the report's overall ok and the
        // exit status: if it alone fails, false and 1 are expected below.
        allOk = allOk && c["ok"].get<bool>();
        if (c["what"] == hostCheck) {
            // Decided by this host's resolver: when it fails, it says why.
            if (!c["ok"].get<bool>()) {
                std::string reason = c["reason"];
                EXPECT_TRUE(reason.find("loopback") != std::string::npos ||
                            reason.find("resolve") != std::string::npos)
                    << c;
            }
            continue;
        }
        EXPECT_TRUE(c["ok"].get<bool>()) << c;
        EXPECT_EQ(c["reason"], "");
    }
    EXPECT_EQ(j["checks"][5]["subject"], "DEFAULT");
    EXPECT_EQ(j["checks"][7]["subject"], BinDir() + "/QVSETUP.EXE");
    EXPECT_EQ(j["ok"], allOk);
    EXPECT_EQ(r.exitCode, allOk ? 0 : 1);

    CliResult text = Run({"node", "check"});
    EXPECT_EQ(text.exitCode, r.exitCode);
    EXPECT_NE(text.out.find("ok    QVCONFIGPATH is set in QV.INI: " + home_ + "/config"),
              std::string::npos)
        << text.out;
}

struct BrokenCase {
    const char *what;
    // Breaks the home or the environment of the run.
    std::function<void(const std::string &home, const std::string &root,
                       std::vector<std::string> &env)>
        breakIt;
    const char *failing;  // the first check that fails
    const char *evidence; // in its subject or reason
    bool needsNonRoot = false;
};

TEST_F(NodeCheckTest, EachBrokenPartFailsItsOwnCheckWithTheReason) {
    const std::string bin = BinDir();
    const BrokenCase cases[] = {
        // zephctl then searches the service's default home, as the unit does.
        {"DPATH unset", [](auto &, auto &, auto &env) { env.push_back("DPATH"); }, checkOrder[1],
         "/var/lib/zeph/QV.INI"},
        {"a DPATH entry too long, the home behind it",
         [](auto &home, auto &, auto &env) {
             // The entry alone is 301 characters, and a good home stands behind it. A search that
             // skipped the long entry would find that home and pass, so the expected failure shows
             // that it stops there.
             env.push_back("DPATH=/" + std::string(300, 'd') + ":" + home);
         },
         checkOrder[1], "too long to be joined"},
        {"no QV.INI", [](auto &home, auto &, auto &) { std::filesystem::remove(home + "/QV.INI"); },
         checkOrder[1], "QV.INI: No such file or directory"},
        {"QV.INI a directory",
         [](auto &home, auto &, auto &) {
             // The file has to go first, as a directory cannot be created under a name that a
             // regular file holds.
             std::filesystem::remove(home + "/QV.INI");
             std::filesystem::create_directory(home + "/QV.INI");
         },
         checkOrder[1], "not a regular file"},
        {"QV.INI far too large",
         [](auto &home, auto &, auto &) {
             // The text is a valid profile, which leaves the size as the only defect. Growing it
             // to 3 << 20 gives 3145728 bytes, three times the limit of 1048576, with zeros after
             // the text.
             WriteText(home + "/QV.INI", "QVCONFIGPATH=" + home + "/config\r\n");
             ASSERT_EQ(truncate((home + "/QV.INI").c_str(), 3 << 20), 0);
         },
         checkOrder[2], "more than the 1048576"},
        {"no QVCONFIGPATH",
         [](auto &home, auto &, auto &) { WriteText(home + "/QV.INI", "OTHER=1\r\n"); },
         checkOrder[3], "holds no QVCONFIGPATH"},
        {"configuration directory missing",
         [](auto &home, auto &, auto &) {
             WriteText(home + "/QV.INI", "QVCONFIGPATH=" + home + "/gone\r\n");
         },
         checkOrder[4], "No such file or directory"},
        {"configuration directory a file",
         [](auto &home, auto &, auto &) {
             // Names the profile itself, a path that exists but is a regular file, to tell this
             // case from the missing directory above.
             WriteText(home + "/QV.INI", "QVCONFIGPATH=" + home + "/QV.INI\r\n");
         },
         checkOrder[4], "not a directory"},
        {"configuration directory read-only",
         [](auto &home, auto &, auto &) { chmod((home + "/config").c_str(), 0555); }, checkOrder[4],
         "Permission denied", true},
        {"node state unreadable",
         [](auto &home, auto &, auto &) { WriteText(home + "/state/node.cfg", "garbage\n"); },
         checkOrder[5], "state files"},
        {"default response file missing",
         [](auto &home, auto &, auto &) { std::filesystem::remove(home + "/config/DEFAULT.RSP"); },
         checkOrder[6], "No such file or directory"},
        {"default response file unbalanced",
         [](auto &home, auto &, auto &) {
             // The parenthesis opened here is never closed.
             WriteText(home + "/config/DEFAULT.RSP", "LOCAL_CP = (\r\n  NAME = NETA.CP1\r\n");
         },
         checkOrder[6], "reader refuses"},
        {"node programs not on PATH",
         [](auto &, auto &, auto &env) { env.push_back("PATH=/usr/bin:/bin"); }, checkOrder[7],
         "in no directory of PATH"},
        {"QVSTART not executable",
         [bin](auto &, auto &root, auto &env) {
             // This directory takes the place of the real one on PATH. QVSETUP.EXE is linked in
             // because its check comes before QVSTART's and must pass for QVSTART's to be the
             // first failure.
             std::string dir = root + "/bin";
             std::filesystem::create_directory(dir);
             for (const char *p : {"QVSETUP.EXE", "QVSTOP"})
                 std::filesystem::create_symlink(bin + "/" + p, dir + "/" + p);
             WriteText(dir + "/QVSTART", "#!/bin/sh\n");
             // With no execute bit at all, even root is refused, so this case needs no
             // needsNonRoot.
             chmod((dir + "/QVSTART").c_str(), 0644);
             env.push_back("PATH=" + dir + ":/usr/bin:/bin");
         },
         checkOrder[8], "Permission denied"},
    };
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && geteuid() == 0) continue; // root writes anywhere
        // The framework has already called SetUp once and calls TearDown after the body. Calling
        // them in this order keeps the calls paired and gives each case an undamaged home. It must
        // come before home_ and root_ are handed to breakIt.
        TearDown();
        SetUp();
        std::vector<std::string> env;
        c.breakIt(home_, root_, env);
        CliOptions o;
        o.env = env;
        CliResult r = Run({"node", "check", "--json"}, o);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        nlohmann::json checks = r.Json()["checks"];
        // The full list is expected even when an early check fails.
        ASSERT_EQ(checks.size(), std::size(checkOrder));
        nlohmann::json first = FirstFailure(checks);
        ASSERT_FALSE(first.is_null()) << r.out;
        EXPECT_EQ(first["what"], c.failing) << first;
        std::string said =
            first["subject"].get<std::string>() + " " + first["reason"].get<std::string>();
        EXPECT_NE(said.find(c.evidence), std::string::npos) << first;
        // Undoes the read-only case: without write permission on the directory, a user other than
        // root could not delete the files in it.
        chmod((home_ + "/config").c_str(), 0755);
    }
}

} // namespace
