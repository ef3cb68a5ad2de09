// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support for the stand-in node: a temporary node home of the test's
// own (DPATH points at it while it lives), the node's programs run with
// their output captured, bounded waits, and blocks for the node's verbs.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"

// A fresh node home in a temporary directory, with DPATH set to it; on
// destruction any node it runs is stopped, the directory removed and DPATH
// restored.
struct TempNodeHome {
    std::string dir;
    std::string configDir;
    bool hadDpath = false;
    std::string savedDpath;
    explicit TempNodeHome(const char *defaultConfig = "SAMPLE");
    ~TempNodeHome();
    TempNodeHome(const TempNodeHome &) = delete;
    TempNodeHome &operator=(const TempNodeHome &) = delete;
    // Writes a file (binary, as given) under the configuration directory;
    // returns its path.
    std::string WriteConfig(const std::string &name, const std::string &text) const;
};

struct ProgramResult {
    int exitCode = -1; // -1 when ended by a signal or not run
    std::string out;
    std::string err;
};

// Runs a program of the stand-in node (bin/NAME) or any path, waits for it
// (at most a minute, then kills it) and captures stdout and stderr.
ProgramResult RunProgram(const std::vector<std::string> &argv);
std::string NodeProgram(const char *name);

// Polls pred every 10 ms until it holds or timeoutMs have passed.
bool WaitUntil(const std::function<bool()> &pred, int timeoutMs);

// The node's status through its kernel query; -1 when the query fails.
int QueryNodeStatus();
// True while the process exists and is not a zombie.
bool IsProcessAlive(pid_t pid);

// Number of lines of a text (a last line without '\n' counts).
size_t CountLines(const std::string &text);

// The sample configuration with a KORVEL section appended, CR LF lines.
std::string SampleWithKorvel(const std::string &sample);
std::string ReadFile(const std::string &path);

// Node blocks with ASCII names converted to EBCDIC, blank-padded.
DEFINE_LOCAL_LU_ZEPH MakeLocalLu(const char *name, const char *alias);
std::vector<unsigned char> MakePartnerLu(const char *fqName, const char *alias,
                                         const std::vector<std::string> &altAliases);
void PutAscii(unsigned char *field, size_t width, const char *text);
