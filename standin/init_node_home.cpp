// InitNodeHome: a ready node home with profile, configuration directory,
// sample default configuration and state.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/node_state.h"
#include "standin/sample_config.h"

// The library reads QVCONFIGPATH into 260 bytes.
static const size_t maxConfigPathLen = 259;

// A ':' would split the home in DPATH; control characters would break the
// profile's lines.
static bool IsUsableDir(const char *dir) {
    for (const unsigned char *p = (const unsigned char *)dir; *p; ++p)
        if (*p == ':' || *p < 0x20 || *p == 0x7F) return false;
    return true;
}

static int MakeDirectory(const char *path, bool *made = nullptr) {
    if (mkdir(path, 0755) == 0) {
        if (made) *made = true;
        return NODE_HOME_OK;
    }
    struct stat st;
    if (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return NODE_HOME_OK;
    return NODE_HOME_IO_ERROR;
}

int InitNodeHome(const char *dir, const char *defaultConfigName) {
    if (!dir || !*dir || !defaultConfigName || CheckConfigName(defaultConfigName) != NODE_HOME_OK ||
        strcasecmp(defaultConfigName, "ZEPH") == 0 || !IsUsableDir(dir))
        return NODE_HOME_BAD_ARGUMENT;
    bool made = false;
    int rc = MakeDirectory(dir, &made);
    if (rc != NODE_HOME_OK) return rc;
    char home[PATH_MAX];
    if (!realpath(dir, home)) return NODE_HOME_IO_ERROR;
    std::string configDir = std::string(home) + "/config";
    if (!IsUsableDir(home) || configDir.size() > maxConfigPathLen) {
        if (made) rmdir(home); // nothing of a refused home stays behind
        return NODE_HOME_BAD_ARGUMENT;
    }

    char stateDir[NODE_PATH_LEN], profile[NODE_PATH_LEN];
    if (FormHomePath(stateDir, sizeof stateDir, home, NODE_STATE_DIR) != NODE_HOME_OK ||
        FormHomePath(profile, sizeof profile, home, NODE_PROFILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;
    if ((rc = MakeDirectory(configDir.c_str())) != NODE_HOME_OK ||
        (rc = MakeDirectory(stateDir)) != NODE_HOME_OK)
        return rc;

    // The key stands first: the library takes its first occurrence.
    rc = ReplaceFileAtomically(profile, NODE_PROFILE_KEY "=" + configDir + "\r\n", 0644);
    if (rc != NODE_HOME_OK) return rc;

    std::string sample = configDir + "/" + defaultConfigName + ".RSP";
    struct stat st;
    if (lstat(sample.c_str(), &st) != 0) {
        if (errno != ENOENT) return NODE_HOME_IO_ERROR;
        rc = ReplaceFileAtomically(sample.c_str(), GetSampleConfig(defaultConfigName), 0644);
        if (rc != NODE_HOME_OK) return rc;
    }

    int lockFd;
    rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    NODE_CONFIG config;
    rc = ReadNodeConfig(home, &config);
    if (rc == NODE_HOME_OK) {
        strcpy(config.default_config, defaultConfigName);
        rc = WriteNodeConfig(home, &config);
    }
    UnlockNodeState(lockFd);
    return rc;
}
