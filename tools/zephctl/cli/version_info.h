// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// version_info.h - what "zephctl --version" tells: zephctl's version, the
// library it runs the verbs through (its own copy, linked in) and the node
// library that copy calls (the file loaded).
#pragma once

#include <string>

namespace zephctl {

struct VersionInfo {
    std::string version;        // zephctl's (the project's) version, "1.0.0"
    std::string libraryVersion; // the library's, linked into zephctl: the same
    std::string linkage;        // "static": zephctl holds its own copy of the library
    std::string libraryPath;    // the file that holds the ZEPHAPI zephctl calls: zephctl itself
    std::string nodeSoname;     // the node library's SONAME, "libqvnode.so.1"
    std::string nodePath;       // the node library this process loaded; "" unknown
};

VersionInfo GetVersionInfo();

} // namespace zephctl
