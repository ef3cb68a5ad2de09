// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// What zephctl reads of the node and hands on to the programs it runs:
// links and non-regular files in the configuration directory are reported,
// never read through; the key does not reach the programs; zephctl's own
// node programs come after every directory of PATH; a dry run ended by a
// signal leaves no scratch behind; node init makes a home anywhere.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/tools/cli_run.h"

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteScript(const std::string &path, const std::string &body) {
    {
        std::ofstream f(path);
        f << "#!/bin/sh\n" << body << "\n";
    }
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

} // namespace

class CliNodeFiles : public NodeHomeTest {};

// A link or a non-regular file where the dry run would read a response
// file: reported as such, and the link's target never shown.
TEST_F(CliNodeFiles, DryRunReportsLinksAndNonRegularFilesWithoutReadingThem) {
    const std::string configDir = home_ + "/config";
    const std::string secret = root_ + "/secret";
    std::ofstream(secret) << "ROOT-ONLY-CONTENT\r\n";
    // A copy of the default configuration with a marker: as a link's
    // target it would be parsed and shown in the diff.
    const std::string marked = root_ + "/MARKED.RSP";
    std::ofstream(marked, std::ios::binary)
        << "; MARKED-CONTENT\r\n" + ReadAll(configDir + "/DEFAULT.RSP");
    struct Case {
        const char *label;
        std::string file;   // in the configuration directory
        std::string target; // link target; "" for a FIFO
        const char *says;
    } cases[] = {
        {"ZEPH.RSP a link to a secret", "ZEPH.RSP", secret, "symbolic link"},
        {"ZEPH.RSP a FIFO", "ZEPH.RSP", "", "not a regular file"},
        {"the default configuration a link", "DEFAULT.RSP", marked, "symbolic link"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = configDir + "/" + c.file;
        const std::string saved = root_ + "/saved";
        std::filesystem::rename(configDir + "/DEFAULT.RSP", saved);
        if (c.file != "DEFAULT.RSP") std::filesystem::copy_file(saved, configDir + "/DEFAULT.RSP");
        if (c.target.empty())
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else
            ASSERT_EQ(symlink(c.target.c_str(), path.c_str()), 0);
        for (bool json : {true, false}) {
            std::vector<std::string> args = {"start", "-n", "NETA.CP", "--dry-run"};
            if (json) args.push_back("--json");
            CliResult r = Run(args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_EQ(r.out.find("ROOT-ONLY-CONTENT"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("MARKED-CONTENT"), std::string::npos) << r.out;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
        std::filesystem::remove(path);
        std::filesystem::remove(configDir + "/DEFAULT.RSP");
        std::filesystem::rename(saved, configDir + "/DEFAULT.RSP");
    }
}

// The key given in ZEPH_KEY is zephctl's to read: the programs the library
// starts for the verb (and so the node's daemon) do not get it.
TEST_F(CliNodeFiles, TheKeyStaysOutOfTheProgramsEnvironment) {
    const std::string fakes = root_ + "/fakes", log = root_ + "/environ";
    std::filesystem::create_directory(fakes);
    for (const char *p : {"QVSETUP.EXE", "QVSTART", "QVSTOP"})
        WriteScript(fakes + "/" + p, "env >> '" + log + "'\nexit 20");
    CliOptions o;
    o.env = {"ZEPH_KEY=SECRET12", "PATH=" + fakes + ":/usr/bin:/bin", "ZEPH_MARK=seen"};
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"stop"}, std::vector<std::string>{"start", "-n", "NETA.CP"}}) {
        std::filesystem::remove(log);
        Run(args, o);
        std::string env = ReadAll(log);
        EXPECT_NE(env.find("ZEPH_MARK=seen"), std::string::npos) << args[0] << ": " << env;
        EXPECT_EQ(env.find("ZEPH_KEY"), std::string::npos) << args[0];
        EXPECT_EQ(env.find("SECRET12"), std::string::npos) << args[0];
    }
}

// Installed, zephctl puts its node programs' directory at the END of PATH,
// and only when PATH lacks one of the programs: a node whose programs
// live in two directories of PATH keeps them.
TEST_F(CliNodeFiles, OwnNodeProgramsComeAfterPath) {
    // An installed layout: bin/zephctl and libexec/zeph-standin/, whose
    // programs only say that they ran.
    const std::string prefix = root_ + "/prefix", log = root_ + "/ran";
    const std::string installed = prefix + "/libexec/zeph-standin";
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(installed);
    std::filesystem::copy_file(ZEPHCTL_PATH, prefix + "/bin/zephctl");
    for (const char *p : {"QVSETUP.EXE", "QVSTART", "QVSTOP"})
        WriteScript(installed + "/" + p, std::string("echo installed-") + p + " >> '" + log + "'");
    const std::string a = root_ + "/a", b = root_ + "/b";
    std::filesystem::create_directory(a);
    std::filesystem::create_directory(b);
    struct Case {
        const char *label;
        std::vector<std::pair<std::string, const char *>> programs; // dir, program
        const char *ran;                                            // QVSTOP that ran
    } cases[] = {
        {"the node's programs in two directories",
         {{a, "QVSETUP.EXE"}, {b, "QVSTART"}, {b, "QVSTOP"}},
         "path-QVSTOP"},
        {"PATH lacks QVSETUP.EXE", {{b, "QVSTART"}, {b, "QVSTOP"}}, "path-QVSTOP"},
        {"PATH lacks QVSTOP", {{a, "QVSETUP.EXE"}, {b, "QVSTART"}}, "installed-QVSTOP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string &d : {a, b})
            for (const char *p : {"QVSETUP.EXE", "QVSTART", "QVSTOP"})
                std::filesystem::remove(d + "/" + p);
        for (const auto &[dir, p] : c.programs)
            WriteScript(dir + "/" + p, std::string("echo path-") + p + " >> '" + log + "'");
        std::filesystem::remove(log);
        CliOptions o;
        o.env = env_;
        o.env.push_back("PATH=" + a + ":" + b + ":/usr/bin:/bin");
        RunProgram(prefix + "/bin/zephctl", {"stop"}, o);
        EXPECT_EQ(ReadAll(log), std::string(c.ran) + "\n");
    }
}

// SIGINT or SIGTERM in the middle of a dry run's rewrite: zephctl ends by
// the signal and its scratch directory is gone.
TEST_F(CliNodeFiles, DryRunEndedBySignalRemovesItsScratch) {
    // A default configuration large enough for the rewrite to take a while.
    {
        std::string sample = ReadAll(home_ + "/config/DEFAULT.RSP");
        std::ofstream f(home_ + "/config/DEFAULT.RSP", std::ios::binary);
        f << sample;
        std::string pad = "; " + std::string(78, 'p') + "\r\n";
        for (int i = 0; i < 600000; ++i)
            f << pad;
    }
    const std::string tmp = root_ + "/tmp";
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directory(tmp);
        std::vector<std::string> env = env_;
        env.push_back("TMPDIR=" + tmp);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (const std::string &e : env)
                putenv(strdup(e.c_str()));
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(ZEPHCTL_PATH, ZEPHCTL_PATH, "start", "-n", "NETA.CP", "--dry-run", "--json",
                  (char *)nullptr);
            _exit(127);
        }
        bool seen = false;
        int status = 0;
        for (int i = 0; i < 20000 && !seen; ++i) {
            for (const auto &e : std::filesystem::directory_iterator(tmp))
                if (e.path().filename().string().rfind("zephctl-dry-run-", 0) == 0) seen = true;
            if (!seen) {
                if (waitpid(pid, &status, WNOHANG) == pid) break;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        ASSERT_TRUE(seen) << "the dry run ended before its scratch directory was seen";
        kill(pid, sig);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
}

// node init makes a home below directories that do not exist yet (the
// quick start's /srv/zeph/node on a fresh machine) and lists them.
TEST(CliNodeInit, MakesMissingParentsAndListsThem) {
    char dir[] = "/tmp/zephctl-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir, home = root + "/srv/zeph/node";
    CliResult r = RunZephctl({"node", "init", home, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json created = r.Json()["created"];
    ASSERT_GE(created.size(), 3u) << r.out;
    EXPECT_EQ(created[0], root + "/srv");
    EXPECT_EQ(created[1], root + "/srv/zeph");
    EXPECT_EQ(created[2], home);
    std::filesystem::remove_all(root);
}

// JSON strings hold the exact value: an alias with a quote and a backslash
// is escaped once, and a path byte that is not UTF-8 comes as its lone
// surrogate, which Python's json.loads and os.fsencode turn back into it.
TEST(CliJsonBytes, PythonGetsTheExactBytesBack) {
    char dir[] = "/tmp/zephctl-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir, home = root + "/x\xFFy";
    ASSERT_EQ(RunZephctl({"node", "init", home}).exitCode, 0);
    CliOptions o;
    o.env = {"DPATH=" + home, "PATH=" + BinDir() + ":/usr/bin:/bin"};
    CliResult def =
        RunZephctl({"define-local-lu", "-n", "LUA", "--lu-alias", "A\"\\", "--json"}, o);
    ASSERT_EQ(def.exitCode, 0) << def.out << def.err;
    EXPECT_EQ(def.Json()["block"]["lu_alias"], "A\"\\");
    CliResult list = RunZephctl({"lu", "list", "--json"}, o);
    EXPECT_EQ(list.Json()["local_lus"][0]["lu_alias"], "A\"\\") << list.out;
    CliResult status = RunZephctl({"node", "status", "--json"}, o);
    EXPECT_NE(status.out.find("\"home\": \"" + root + "/x\\udcffy\""), std::string::npos)
        << status.out;
    std::ofstream(root + "/status.json", std::ios::binary) << status.out;
    CliResult py =
        RunProgram("/usr/bin/python3", {"-c",
                                        "import json, os, sys\n"
                                        "j = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                        "sys.stdout.buffer.write(os.fsencode(j['home']))\n",
                                        root + "/status.json"});
    EXPECT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(py.out, home);
    std::filesystem::remove_all(root);
}
