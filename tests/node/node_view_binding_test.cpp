// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's view bound at run time, in a process that has not loaded the
// node's library: the plugin the profile names (here the stand-in's own
// libqvnode.so, which exports the entry), and every way of naming one that
// is refused, each leaving the view that says there is none. The binding
// is made once a process, so each case runs in a child of its own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "node/node_queries.h"

namespace fs = std::filesystem;

namespace {

struct Home {
    std::string dir;
    Home() {
        char tmpl[] = "/tmp/zeph-view-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Home() { fs::remove_all(dir); }
    void Profile(const std::string &lines) const {
        std::ofstream(dir + "/QV.INI", std::ios::binary) << "QVCONFIGPATH=" << dir << "/config\r\n"
                                                         << lines;
    }
};

// In a child with DPATH at home: 0 when the view is the stand-in's (it
// finds the home), 1 when it is the view of no view and says so, 2 else;
// 3 when another user's plugin was loaded (foreign_view.c); 4 when it
// refuses a view of another layout and says so.
int BoundView(const Home &home) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DPATH", home.dir.c_str(), 1);
        const NODE_QUERIES *q = GetNodeQueries();
        char found[NODE_PATH_LEN];
        int rc = q->find_home(q->context, found, sizeof found);
        if (rc == NODE_HOME_OK && home.dir == found) _exit(0);
        const char *text = q->describe_result(q->context, rc);
        auto none = [](void *, const NODE_LOCAL_LU *) { return 0; };
        if (rc == NODE_HOME_NO_VIEW &&
            q->list_local_lus(q->context, home.dir.c_str(), none, nullptr) == NODE_HOME_NO_VIEW &&
            strstr(text, "no view") && strstr(text, NODE_VIEW_PROFILE_KEY))
            _exit(1);
        const std::string layouts = "has layout " + std::to_string(NODE_QUERIES_LAYOUT - 1) +
                                    ", this tool was built for layout " +
                                    std::to_string(NODE_QUERIES_LAYOUT);
        if (rc == NODE_HOME_LAYOUT && strstr(text, layouts.c_str()) &&
            strstr(text, OTHER_LAYOUT_VIEW) &&
            q->list_local_lus(q->context, home.dir.c_str(), none, nullptr) != NODE_HOME_OK)
            _exit(4);
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NodeViewBinding, APluginNamedByTheProfileOrNoView) {
    Home home;
    const std::string node = QVNODE_LIBRARY;
    const std::string loose = home.dir + "/loose.so";
    fs::copy_file(node, loose);
    chmod(loose.c_str(), 0666);
    const std::string noEntry = home.dir + "/no-entry.so";
    fs::copy_file(QVNODE_OTHER_LIBRARY, noEntry);
    const struct {
        const char *what;
        std::string profile;
        int expected;
    } cases[] = {
        {"the profile names no plugin", "", 1},
        {"the node's library as the plugin", "QVNODEVIEW=" + node + "\r\n", 0},
        {"with trailing blanks", "QVNODEVIEW = " + node + "  \r\n", 0},
        {"a relative path", "QVNODEVIEW=libqvnode.so\r\n", 1},
        {"a file others may write", "QVNODEVIEW=" + loose + "\r\n", 1},
        {"a library without the entry", "QVNODEVIEW=" + noEntry + "\r\n", 1},
        {"a file that is not there", "QVNODEVIEW=" + home.dir + "/none.so\r\n", 1},
        {"a directory", "QVNODEVIEW=" + home.dir + "\r\n", 1},
        {"a view of another layout", "QVNODEVIEW=" OTHER_LAYOUT_VIEW "\r\n", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        home.Profile(c.profile);
        EXPECT_EQ(BoundView(home), c.expected);
    }
}

// A directory for plugins below the build tree, whose directories are
// the user's and writable by no one else (/tmp is everyone's).
struct PluginDir {
    std::string dir;
    PluginDir() {
        std::string tmpl = std::string(PLUGIN_SCRATCH_DIR) + "/plugins-XXXXXX";
        dir = mkdtemp(tmpl.data());
        chmod(dir.c_str(), 0755);
    }
    ~PluginDir() { fs::remove_all(dir); }
    std::string Copy(const std::string &from, const std::string &name, mode_t mode,
                     uid_t owner) const {
        std::string to = dir + "/" + name;
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        chmod(to.c_str(), mode);
        EXPECT_EQ(chown(to.c_str(), owner, (gid_t)-1), 0);
        return to;
    }
};

// Someone who is neither root nor the caller (chown needs root).
const uid_t otherUser = 12345;

TEST(NodeViewBinding, APluginOnlyWhereNoOneElseMayHaveWrittenIt) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    Home home;
    PluginDir plugins;
    const std::string good = plugins.Copy(QVNODE_LIBRARY, "good/view.so", 0755, 0);
    fs::create_directory(plugins.dir + "/links");
    fs::create_symlink(good, plugins.dir + "/links/view.so");
    const struct {
        const char *what;
        std::string dir; // made with mode and owner, holding the library
        mode_t mode;
        uid_t owner;
        mode_t fileMode;
        uid_t fileOwner;
        int expected;
    } cases[] = {
        {"a directory of its own", "own", 0755, 0, 0755, 0, 0},
        {"a directory others may write", "open", 0777, 0, 0755, 0, 1},
        {"a directory its group may write", "group", 0775, 0, 0755, 0, 1},
        {"a directory everyone may add to, as /tmp", "sticky", 01777, 0, 0755, 0, 1},
        {"a directory of another user", "other", 0755, otherUser, 0755, 0, 1},
        {"a directory within one others may write", "open2/inner", 0755, 0, 0755, 0, 1},
        {"a file of another user", "own-f", 0755, 0, 0755, otherUser, 1},
        {"a file its group may write", "own-g", 0755, 0, 0775, 0, 1},
    };
    fs::create_directory(plugins.dir + "/open2");
    chmod((plugins.dir + "/open2").c_str(), 0777);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string lib = plugins.Copy(QVNODE_LIBRARY, c.dir + "/view.so", c.fileMode, c.fileOwner);
        std::string dir = plugins.dir + "/" + c.dir;
        chmod(dir.c_str(), c.mode);
        ASSERT_EQ(chown(dir.c_str(), c.owner, (gid_t)-1), 0);
        home.Profile("QVNODEVIEW=" + lib + "\r\n");
        EXPECT_EQ(BoundView(home), c.expected);
    }
    // A link is resolved, and what it leads to is checked like any path.
    home.Profile("QVNODEVIEW=" + plugins.dir + "/links/view.so\r\n");
    EXPECT_EQ(BoundView(home), 0);
}

// The name swapped, as fast as can be, between a link to a good library
// and a file of another user: whatever moment the binding looks, it loads
// the good library or none, never the other user's.
TEST(NodeViewBinding, ASwapAtThePluginsNameNeverLoadsAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    Home home;
    PluginDir plugins;
    const std::string good = plugins.Copy(QVNODE_LIBRARY, "good.so", 0755, 0);
    const std::string foreign = plugins.Copy(FOREIGN_VIEW_LIBRARY, "foreign.so", 0755, otherUser);
    const std::string race = plugins.dir + "/race";
    fs::create_directory(race);
    const std::string name = race + "/view.so";
    fs::create_symlink(good, name);
    home.Profile("QVNODEVIEW=" + name + "\r\n");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string linkName = race + "/.link", file = race + "/.file";
        for (bool toFile = true; !stop.load(); toFile = !toFile) {
            if (toFile) {
                (void)link(foreign.c_str(), file.c_str());
                (void)rename(file.c_str(), name.c_str());
            } else {
                (void)symlink(good.c_str(), linkName.c_str());
                (void)rename(linkName.c_str(), name.c_str());
            }
        }
    });
    int loaded[4] = {0, 0, 0, 0};
    for (int i = 0; i < 400 && loaded[3] == 0; ++i) {
        int r = BoundView(home);
        ASSERT_TRUE(r >= 0 && r <= 3) << r;
        loaded[r]++;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(loaded[3], 0) << "another user's plugin was loaded";
    EXPECT_EQ(loaded[2], 0);
}

} // namespace
