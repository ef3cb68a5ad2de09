// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: a fake node home on disk for the life of the object. A
// temporary directory that DPATH names, its QV.INI naming the configuration
// directory, and the response files in it; DPATH comes back as it was and
// the directory goes when the object ends.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace zephtest {

class FakeNodeHome {
  public:
    std::string dir;    // the home, named by DPATH; holds QV.INI
    std::string cfgDir; // the configuration directory QV.INI names

    FakeNodeHome() = default;
    ~FakeNodeHome() {
        if (dir.empty()) return;
        if (hadDpath)
            setenv("DPATH", savedDpath.c_str(), 1);
        else
            unsetenv("DPATH");
        RemoveTree(dir);
    }
    FakeNodeHome(const FakeNodeHome &) = delete;
    FakeNodeHome &operator=(const FakeNodeHome &) = delete;

    // Makes the home /tmp/zeph-<tag>-XXXXXX, points DPATH at it and names
    // its subdirectory cfg in its QV.INI (the home itself when cfg is empty).
    void OpenHome(const std::string &tag, const std::string &cfg = "") {
        dir = MakeTempDir(tag);
        ASSERT_FALSE(dir.empty());
        const char *old = getenv("DPATH");
        hadDpath = old != nullptr;
        savedDpath = old ? old : "";
        setenv("DPATH", dir.c_str(), 1);
        UseConfigDir(cfg.empty() ? dir : dir + "/" + cfg);
    }
    // Uses cfg as the configuration directory (created, written into QV.INI).
    void UseConfigDir(const std::string &cfg) {
        cfgDir = cfg;
        mkdir(cfgDir.c_str(), 0755);
        ASSERT_TRUE(WriteFile(dir + "/QV.INI", "[NODE]\r\nQVCONFIGPATH=" + cfgDir + "\r\n"));
    }
    // Writes cfgDir/<name>.RSP as it is given.
    void WriteRspText(const std::string &name, const std::string &text) {
        ASSERT_TRUE(WriteFile(cfgDir + "/" + name + ".RSP", text));
    }
    // Writes cfgDir/<name>.RSP from lines joined with CR LF.
    void WriteRsp(const std::string &name, const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &l : lines)
            text += l + "\r\n";
        WriteRspText(name, text);
    }
    std::string ReadRsp(const std::string &name) const {
        return ReadFile(cfgDir + "/" + name + ".RSP");
    }
    bool HasRsp(const std::string &name) const {
        return access((cfgDir + "/" + name + ".RSP").c_str(), F_OK) == 0;
    }

  private:
    std::string savedDpath;
    bool hadDpath = false;
};

} // namespace zephtest
