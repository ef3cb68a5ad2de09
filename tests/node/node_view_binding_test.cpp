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

#include <filesystem>
#include <fstream>
#include <string>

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
// finds the home), 1 when it is the view of no view and says so, 2 else.
int BoundView(const Home &home) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DPATH", home.dir.c_str(), 1);
        const NODE_QUERIES *q = GetNodeQueries();
        char found[NODE_PATH_LEN];
        int rc = q->find_home(q->context, found, sizeof found);
        if (rc == NODE_HOME_OK && home.dir == found) _exit(0);
        std::vector<NODE_LOCAL_LU> lus;
        const char *text = q->describe_result(q->context, NODE_HOME_NO_VIEW);
        if (rc == NODE_HOME_NO_VIEW &&
            q->list_local_lus(q->context, home.dir.c_str(), &lus) == NODE_HOME_NO_VIEW &&
            strstr(text, "no view") && strstr(text, NODE_VIEW_PROFILE_KEY))
            _exit(1);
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        home.Profile(c.profile);
        EXPECT_EQ(BoundView(home), c.expected);
    }
}

} // namespace
