// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Configuration names: what the node reports as DefCfgName and ActCfgName,
// and the base name of the configuration's response file NAME.RSP.
#include <string.h>
#include <strings.h>

#include "standin/node_state.h"

int CheckConfigName(const char *name) {
    size_t len = strlen(name);
    if (len == 0 || len > 8) return NODE_HOME_BAD_ARGUMENT;
    for (size_t i = 0; i < len; ++i) {
        char c = name[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  strchr("$@#_-", c) != nullptr;
        if (!ok) return NODE_HOME_BAD_ARGUMENT;
    }
    return NODE_HOME_OK;
}

int GetConfigName(const char *file, char *name, size_t nameSize) {
    const char *base = strrchr(file, '/');
    base = base ? base + 1 : file;
    size_t len = strlen(base);
    if (len > 4 && strcasecmp(base + len - 4, ".RSP") == 0) len -= 4;
    if (len == 0 || len >= nameSize || len > 8) return NODE_HOME_BAD_ARGUMENT;
    char candidate[NODE_CONFIG_NAME_LEN];
    memcpy(candidate, base, len);
    candidate[len] = '\0';
    if (CheckConfigName(candidate) != NODE_HOME_OK) return NODE_HOME_BAD_ARGUMENT;
    memcpy(name, candidate, len + 1);
    return NODE_HOME_OK;
}
