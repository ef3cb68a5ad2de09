// version_info.h - what "zephctl --version" tells: zephctl's version and
// the library it runs the verbs through (its SONAME and the file loaded).
#pragma once

#include <string>

namespace zephctl {

struct VersionInfo {
    std::string version;     // zephctl's (the project's) version, "1.0.0"
    std::string soname;      // the library's SONAME, "libzeph.so.1"
    std::string libraryPath; // the libzeph.so file this process loaded; "" unknown
};

VersionInfo GetVersionInfo();

} // namespace zephctl
