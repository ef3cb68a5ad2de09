// Joining the configuration directory and a file name.
#include <string.h>

#include "config/config_path.h"

int FormConfigPath(char *out, size_t size, const char *dir, const char *name, const char *ext) {
    size_t dirLen = strlen(dir), nameLen = strlen(name), extLen = strlen(ext);
    size_t len = dirLen + 1 + nameLen + extLen;
    if (len >= size) return 1;
    memcpy(out, dir, dirLen);
    out[dirLen] = '/';
    memcpy(out + dirLen + 1, name, nameLen);
    memcpy(out + dirLen + 1 + nameLen, ext, extLen);
    out[len] = '\0';
    return 0;
}
