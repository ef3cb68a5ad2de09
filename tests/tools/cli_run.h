// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: runs zephctl as a program, as a user or a script would, in a
// node home of the test's own, and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

struct CliResult {
    int exitCode = -1; // -1: did not run or did not exit normally
    std::string out;
    std::string err;
    // stdout parsed as JSON; fails the test when it is not one JSON value.
    nlohmann::json Json() const;
};

struct CliOptions {
    std::vector<std::string> env; // NAME=value added or replaced; NAME removed
    bool stderrTerminal = false;  // stderr on a pseudo-terminal
    int timeoutSeconds = 120;     // the child is killed past it
    // When set, zephctl runs as a host of its own: this host name (UTS
    // namespace) and a hosts file that maps it to hostAddress (private
    // mount namespace, bound over /etc/hosts). Needs OwnHostAvailable().
    std::string hostName = "", hostAddress = "";
};

// Whether zephctl can be run as a host of its own here (root, unshare).
bool OwnHostAvailable();

// Runs zephctl with args; the environment is the test's, changed by env.
CliResult RunZephctl(const std::vector<std::string> &args, const CliOptions &options = {});
// Runs another program (an absolute path) the same way.
CliResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                     const CliOptions &options = {});

// A fresh node home made by "zephctl node init" in a temporary directory,
// and the environment (DPATH, PATH) that zephctl printed for it. Stops any
// node started in it and removes it at the end.
class NodeHomeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs zephctl in this home.
    CliResult Run(const std::vector<std::string> &args, CliOptions options = {});
    // Writes root_/name (a state file, say) and returns its path.
    std::string Write(const std::string &name, const std::string &text);
    // A node home of its own under root_, made by "node init".
    std::string FreshHome(const std::string &name);

    std::string root_; // temporary directory
    std::string home_; // root_/home
    std::vector<std::string> env_;
};

// Removes the line end(s) at the end of a file: its last line has none.
void DropFinalLineEnd(const std::string &path);

// The directory of zephctl and the stand-in node's programs.
std::string BinDir();
