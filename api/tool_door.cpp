// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The door's own routines: the library's reads, under names a tool may
// call, so that the tool never includes the layers that hold them.
#include "api/tool_door.h"

#include "config/config.h"
#include "node/APPCDEF.h"
#include "services/services.h"
#include "verbs/start_zeph.h"

PROFILE_SEARCH FindNodeProfile(char *path, size_t size) {
    const ZEPH_SERVICES *svc = GetServices();
    switch (svc->find_on_path(svc->context, "DPATH", "QV.INI", path, size)) {
    case SVC_PATH_FOUND:
        path[size - 1] = '\0';
        return PROFILE_FOUND;
    case SVC_PATH_TOO_LONG:
        return PROFILE_PATH_TOO_LONG;
    default:
        return PROFILE_NOT_FOUND;
    }
}

uint32_t LookUpConfigDir(char dir[ZEPH_PATH_MAX]) {
    uint32_t rc = GetINIValue("QVCONFIGPATH", dir);
    dir[ZEPH_PATH_MAX - 1] = '\0';
    return rc;
}

void ReadResponseFile(const char *dir, const char *name, START_ZEPH *block) {
    ParseConfig(block, dir, name, RSP_READ, nullptr);
}

const char *DefaultDomainSuffix(void) {
    return ZEPH_DEFAULT_SNA_SUFFIX;
}

const void *NodeEntryAddress(void) {
    return reinterpret_cast<const void *>(&APPC);
}
