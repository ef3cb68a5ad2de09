// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Helpers for the configuration tests: a scratch directory, whole-file
// reads and writes, START_ZEPH blocks, and the fixture files.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "config/config.h"
#include "config/parse_state.h"
#include "names/names.h"

namespace cfgtest {

// A parse whose state record is kept for the test to look at, and whose
// result record follows the process's parses as the start verb's would.
struct KeptParse {
    RSP_PARSE_STATE state;
    RSP_PARSE_RESULT result;
};
inline KeptParse kept;

// ParseConfig, on the kept records.
inline void ParseKept(START_ZEPH *vcbP, const char *configPath, const char *inputConfig,
                      const char *outputConfig) {
    if (!vcbP) return;
    RunParse(&kept.state, vcbP, configPath, inputConfig, outputConfig ? configPath : nullptr);
    HandBackResult(&kept.state, &kept.result);
}

// A directory of its own under /tmp, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/zeph-config-XXXXXX";
        const char *p = mkdtemp(tmpl);
        if (!p) ADD_FAILURE() << "mkdtemp failed";
        path = p ? p : "/nonexistent";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string &name) const { return path + "/" + name; }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

inline bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Text written with LF line ends, as the node writes it: CR LF.
inline std::string CrLf(const std::string &lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Names in dir, sorted.
inline std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The rewrite's temporary files in dir: "ZEPH" and six more characters.
inline std::vector<std::string> TempFiles(const std::string &dir) {
    std::vector<std::string> out;
    for (const std::string &n : ListDir(dir))
        if (n.size() == 10 && n.compare(0, 4, "ZEPH") == 0 && n != "ZEPH.RSP") out.push_back(n);
    return out;
}

inline std::string Fixture(const std::string &name) {
    return ReadFile(std::string(ZEPH_SOURCE_DIR) + "/tests/config/fixtures/" + name);
}

// s cut to n bytes or padded with pad.
inline std::string Padded(const std::string &s, size_t n, char pad = ' ') {
    std::string out = s.substr(0, std::min(s.size(), n));
    out.resize(n, pad);
    return out;
}

inline std::string FqcpAscii(const START_ZEPH &b) {
    unsigned char a[sizeof b.fqcp_name];
    Bcd2Asc(a, b.fqcp_name, sizeof a);
    return std::string((const char *)a, sizeof a);
}

inline void SetFqcp(START_ZEPH &b, const std::string &ascii, char pad = ' ') {
    std::string p = Padded(ascii, sizeof b.fqcp_name, pad);
    Asc2Bcd(b.fqcp_name, (const unsigned char *)p.data(), sizeof b.fqcp_name);
}

inline void SetText(unsigned char *field, size_t width, const std::string &s, char pad = ' ') {
    memcpy(field, Padded(s, width, pad).data(), width);
}

inline std::string Field(const unsigned char *field, size_t width) {
    return std::string((const char *)field, width);
}

// The request every rewrite test writes unless it says otherwise.
inline START_ZEPH ZephBlock() {
    START_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_START_ZEPH;
    SetFqcp(b, "NETWORKB.ZEPHCP01");
    SetText(b.cp_alias, sizeof b.cp_alias, "ZEPHCP");
    SetText(b.domain_name_suffix, sizeof b.domain_name_suffix, "zeph.example.org");
    b.conwait_secs = 31;
    b.connection_retry_secs = 301;
    b.unacked_dg_retry_secs = 11;
    b.unsent_dg_retry_secs = 4;
    b.inactivity_timer_secs = 32;
    return b;
}

// The lines that a rewrite appends to a file with neither a user
// configuration line nor a KORVEL section, for ZephBlock().
inline std::string AppendedForZephBlock() {
    return "QvUserCfg = ZEPH\n"
           "KORVEL=(\n"
           "      SNASUFFIX=zeph.example.org\n"
           "      CRITICAL_WS=YES\n"
           "      TCPWAIT_MINS=15\n"
           "      CONNWAIT_SECS=31\n"
           "      CONN_RETRY_SECS=301\n"
           "      UNACKED_DG_RETRY_SECS=11\n"
           "      UNSENT_DG_RETRY_SECS=4\n"
           "      INACTIVITY_TIMER_SECS=32\n"
           "      NODE_TYPE=1\n"
           ")\n";
}

} // namespace cfgtest
