// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Runs zephctl in a child process. Output goes to files, read back once the
// child has ended; a pseudo-terminal on stderr is drained by a thread so
// that the child never blocks on it.
#include "tests/tools/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// Runs a program as a child with a controlled environment and gathers its exit status, stdout and
// stderr into a CliResult. RunProgram does the work and RunZephctl only fixes the program. The
// NodeHomeTest methods build on these: SetUp creates a home and stores its variables in env_, Run
// puts them into each later call, and TearDown stops the node before it deletes the directory.
extern char **environ;

namespace {

// A file that cannot be opened reads as an empty string, so a missing output file looks like no
// output.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Keyed by variable name, so each name reaches the child once. Changes apply in order and the last
// one wins: {"A=1", "A=2"} gives A=2, and {"A=1", "A"} leaves A unset.
std::vector<std::string> MergedEnv(const std::vector<std::string> &changes) {
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; e++) {
        std::string kv = *e;
        env[kv.substr(0, kv.find('='))] = kv;
    }
    // The machine's own service settings never choose a test's node home.
    env["ZEPH_DEFAULTS_FILE"] = "ZEPH_DEFAULTS_FILE=/nonexistent/zeph-defaults";
    // Applied after the default above, so a test can still name a defaults file of its own.
    for (const std::string &kv : changes) {
        if (kv.find('=') == std::string::npos)
            env.erase(kv); // a bare NAME removes the variable
        else
            env[kv.substr(0, kv.find('='))] = kv;
    }
    std::vector<std::string> out;
    for (auto &[k, kv] : env)
        out.push_back(kv);
    return out;
}

} // namespace

// Parsing does not throw: bad input yields a discarded value, which is still returned after the
// failure is recorded, and the test goes on with it.
nlohmann::json CliResult::Json() const {
    nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "stdout is not JSON:\n" << out << "\nstderr:\n" << err;
    return j;
}

std::string BinDir() {
    std::string exe = ZEPHCTL_PATH;
    return exe.substr(0, exe.rfind('/'));
}

CliResult RunZephctl(const std::vector<std::string> &args, const CliOptions &options) {
    return RunProgram(ZEPHCTL_PATH, args, options);
}

// Each early return leaves exitCode at -1, so a child that was never started cannot pass for one
// that succeeded.
CliResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                     const CliOptions &options) {
    CliResult r;
    char dir[] = "/tmp/zephctl-run-XXXXXX";
    if (!mkdtemp(dir)) return r;
    std::string outPath = std::string(dir) + "/out", errPath = std::string(dir) + "/err";

    std::vector<std::string> argStore;
    if (!options.hostName.empty()) {
        // Only the namespaces' hosts file is looked at for the name: it is
        // found there, so no lookup leaves the machine.
        std::string hosts = std::string(dir) + "/hosts";
        std::ofstream(hosts) << "127.0.0.1 localhost\n"
                             << options.hostAddress << " " << options.hostName << "\n";
        // The inner sh takes the host name as $1 and the hosts file as $2, shifts them away and
        // runs the rest as the command. Because exec replaces the shell, the pid waited for and
        // killed below is the program's own.
        argStore = {UNSHARE_PATH,
                    "--uts",
                    "--mount",
                    "--propagation",
                    "private",
                    "sh",
                    "-c",
                    "hostname \"$1\" && mount --bind \"$2\" /etc/hosts && shift 2 && exec \"$@\"",
                    "sh",
                    options.hostName,
                    hosts};
    }
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    // argv points into the strings of argStore, so argStore must be complete by now and outlive
    // the spawn; growing it later could move the strings. envp depends on envStore in the same
    // way.
    std::vector<char *> argv;
    for (std::string &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = MergedEnv(options.env);
    std::vector<char *> envp;
    for (std::string &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int master = -1, slave = -1;
    if (options.stderrTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return r;

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (slave >= 0) {
        // File actions run in order: the slave must become descriptor 2 before its original
        // descriptor is closed.
        posix_spawn_file_actions_adddup2(&fa, slave, 2);
        posix_spawn_file_actions_addclose(&fa, master);
        posix_spawn_file_actions_addclose(&fa, slave);
    } else {
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held the slave open, the read on master would never report the end, and the
    // join below would hang.
    if (slave >= 0) close(slave);
    if (rc != 0) {
        if (master >= 0) close(master);
        return r;
    }

    std::string ptyText;
    std::thread drain;
    if (master >= 0)
        drain = std::thread([master, &ptyText] {
            char buf[4096];
            for (;;) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) break; // EIO once the child has closed its side
                ptyText.append(buf, (size_t)n);
            }
        });

    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child. Its status then reports a signal, not an exit, so exitCode
            // stays -1.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "zephctl did not end within " << options.timeoutSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // ptyText belongs to the thread until this join; only then may it be read.
    if (drain.joinable()) {
        drain.join();
        close(master);
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = ReadFile(outPath);
    r.err = master >= 0 ? ptyText : ReadFile(errPath);
    // rmdir removes only an empty directory, so the files go first. Unlinking one that this run
    // did not create just fails, and that is ignored.
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    unlink((std::string(dir) + "/hosts").c_str());
    rmdir(dir);
    return r;
}

// Probed once per process and cached, -1 meaning not yet tried. Being root with unshare present is
// not enough, as the namespaces or the mount may still be refused, so a real run decides.
bool OwnHostAvailable() {
    static int available = -1;
    if (available < 0) {
        CliOptions o;
        o.hostName = "zeph-probe-host";
        o.hostAddress = "192.0.2.1";
        available = geteuid() == 0 && access(UNSHARE_PATH, X_OK) == 0 &&
                    RunZephctl({"--help"}, o).exitCode == 0;
    }
    return available == 1;
}

void NodeHomeTest::SetUp() {
    char dir[] = "/tmp/zephctl-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    home_ = root_ + "/home";
    CliResult init = RunZephctl({"node", "init", home_, "--json"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    nlohmann::json j = init.Json();
    ASSERT_TRUE(j.contains("dpath") && j.contains("node_program_dir")) << init.out;
    env_ = {"DPATH=" + j["dpath"].get<std::string>(),
            "PATH=" + j["node_program_dir"].get<std::string>() + ":/usr/bin:/bin"};
}

// Runs even when SetUp failed; an empty home_ means there is no directory to remove. The result of
// stop is ignored, since often no node is running.
void NodeHomeTest::TearDown() {
    if (home_.empty()) return;
    RunZephctl({"stop"}, {env_});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

// env_ goes in front so that the caller's entries are applied later and win: passing {"DPATH"}
// removes the DPATH that env_ has just set.
CliResult NodeHomeTest::Run(const std::vector<std::string> &args, CliOptions options) {
    options.env.insert(options.env.begin(), env_.begin(), env_.end());
    return RunZephctl(args, options);
}

// Strips every trailing \n and \r, not just one: "a\r\n\n" becomes "a".
void DropFinalLineEnd(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string NodeHomeTest::Write(const std::string &name, const std::string &text) {
    std::string path = root_ + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// env_ is unchanged, so Run still works on home_; to use the new home, a caller passes its own
// DPATH in the options.
std::string NodeHomeTest::FreshHome(const std::string &name) {
    std::string dir = root_ + "/" + name;
    CliResult r = Run({"node", "init", dir});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return dir;
}
