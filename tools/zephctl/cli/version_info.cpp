// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Version report. The paths come from the loader, so that they name the
// files this process really runs: the ZEPHAPI zephctl calls (its own,
// linked in) and the node's library that the library calls.
#include "tools/zephctl/cli/version_info.h"

#include <dlfcn.h>

#include "api/tool_door.h"

namespace zephctl {

namespace {

std::string FileOf(const void *address) {
    Dl_info info;
    if (dladdr(address, &info) != 0 && info.dli_fname) return info.dli_fname;
    return "";
}

} // namespace

VersionInfo GetVersionInfo() {
    VersionInfo v{ZEPHCTL_VERSION, ZEPHCTL_VERSION, "static", "", "libqvnode.so.1", ""};
    v.libraryPath = FileOf(reinterpret_cast<const void *>(&ZEPHAPI));
    v.nodePath = FileOf(NodeEntryAddress());
    return v;
}

} // namespace zephctl
