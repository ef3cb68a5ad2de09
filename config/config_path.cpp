// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Joining the configuration directory and a file name.
#include <string.h>

#include "config/config_path.h"

CONFIG_STATUS FormConfigPath(char *out, size_t size, const char *dir, const char *name,
                             const char *ext) {
    size_t dirLen = strlen(dir), nameLen = strlen(name), extLen = strlen(ext);
    size_t len = dirLen + 1 + nameLen + extLen;
    if (len >= size) return CONFIG_FAILED;
    memcpy(out, dir, dirLen);
    out[dirLen] = '/';
    memcpy(out + dirLen + 1, name, nameLen);
    memcpy(out + dirLen + 1 + nameLen, ext, extLen);
    out[len] = '\0';
    return CONFIG_OK;
}
