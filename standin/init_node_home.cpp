// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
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

#include <string>
#include <vector>

// The library reads QVCONFIGPATH into 260 bytes.
static const size_t maxConfigPathLen = 259;

// A ':' would split the home in DPATH; control characters would break the
// profile's lines.
static bool IsUsableDir(const char *dir) {
    for (const unsigned char *p = (const unsigned char *)dir; *p; ++p)
        if (*p == ':' || *p < 0x20 || *p == 0x7F) return false;
    return true;
}

// A directory, made when missing. An existing one counts only as a
// directory of its own when links are not to be followed (the state).
static int MakeDirectory(const char *path, std::vector<std::string> *created,
                         bool followLink = true) {
    if (mkdir(path, 0755) == 0) {
        if (created) created->push_back(path);
        return NODE_HOME_OK;
    }
    struct stat st;
    if (errno == EEXIST && (followLink ? stat(path, &st) : lstat(path, &st)) == 0 &&
        S_ISDIR(st.st_mode))
        return NODE_HOME_OK;
    if (errno == EEXIST) errno = ENOTDIR;
    return NODE_HOME_IO_ERROR;
}

// dir and its missing parents, each with mode 0755 (under the umask),
// outermost first in created.
static int MakeDirectories(const char *dir, std::vector<std::string> *created) {
    std::string path(dir);
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/') continue;
        int rc = MakeDirectory(path.substr(0, slash).c_str(), created);
        if (rc != NODE_HOME_OK) return rc;
    }
    return MakeDirectory(dir, created);
}

// Removes what a failed init created, newest first (the state lock that
// the state directory came to hold included): it leaves what it found.
static void RemoveCreated(const std::vector<std::string> &made, const char *stateDir) {
    int err = errno;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (*it == stateDir) unlink((*it + "/" NODE_STATE_LOCK_FILE).c_str());
        if (unlink(it->c_str()) != 0) rmdir(it->c_str());
    }
    errno = err;
}

// A file that is not there yet; NODE_HOME_IO_ERROR when that cannot be told.
static int IsMissing(const char *path, bool *missing) {
    struct stat st;
    if (lstat(path, &st) == 0) {
        *missing = false;
        return NODE_HOME_OK;
    }
    *missing = errno == ENOENT;
    return *missing ? NODE_HOME_OK : NODE_HOME_IO_ERROR;
}

static int CompleteNodeHome(const char *dir, const char *defaultConfigName,
                            std::vector<std::string> &made, char *stateDir) {
    int rc = MakeDirectories(dir, &made);
    if (rc != NODE_HOME_OK) return rc;
    char home[PATH_MAX];
    if (!realpath(dir, home)) return NODE_HOME_IO_ERROR;
    char profile[NODE_PATH_LEN], nodeCfg[NODE_PATH_LEN];
    if (!IsUsableDir(home) ||
        FormHomePath(stateDir, NODE_PATH_LEN, home, NODE_STATE_DIR) != NODE_HOME_OK ||
        FormHomePath(profile, sizeof profile, home, NODE_PROFILE) != NODE_HOME_OK ||
        FormStatePath(nodeCfg, sizeof nodeCfg, home, NODE_CFG_FILE) != NODE_HOME_OK)
        return NODE_HOME_BAD_ARGUMENT;

    // An existing profile stays as it is, and names the configuration
    // directory; a new one names <home>/config.
    bool newProfile = false;
    if ((rc = IsMissing(profile, &newProfile)) != NODE_HOME_OK) return rc;
    char configDir[NODE_PATH_LEN];
    if (newProfile) {
        std::string own = std::string(home) + "/config";
        if (own.size() > maxConfigPathLen) return NODE_HOME_BAD_ARGUMENT;
        strcpy(configDir, own.c_str());
    } else {
        rc = GetProfileValue(home, NODE_PROFILE_KEY, configDir, sizeof configDir);
        if (rc != NODE_HOME_OK) return rc == NODE_HOME_NOT_FOUND ? NODE_HOME_IO_ERROR : rc;
        if (!configDir[0]) return NODE_HOME_CORRUPT;
    }
    if ((rc = MakeDirectory(configDir, &made)) != NODE_HOME_OK ||
        (rc = MakeDirectory(stateDir, &made, false)) != NODE_HOME_OK)
        return rc;
    if (newProfile) {
        // The key stands first: the library takes its first occurrence.
        rc = ReplaceFileAtomically(profile, NODE_PROFILE_KEY "=" + std::string(configDir) + "\r\n",
                                   0644);
        if (rc != NODE_HOME_OK) return rc;
        made.push_back(profile);
    }

    std::string sample = std::string(configDir) + "/" + defaultConfigName + ".RSP";
    bool newSample = false;
    if ((rc = IsMissing(sample.c_str(), &newSample)) != NODE_HOME_OK) return rc;
    if (newSample) {
        rc = ReplaceFileAtomically(sample.c_str(), GetSampleConfig(defaultConfigName), 0644);
        if (rc != NODE_HOME_OK) return rc;
        made.push_back(sample);
    }

    int lockFd;
    rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    bool newCfg = false;
    NODE_CONFIG config;
    rc = IsMissing(nodeCfg, &newCfg);
    if (rc == NODE_HOME_OK) rc = ReadNodeConfig(home, &config);
    if (rc == NODE_HOME_OK && (newCfg || strcmp(config.default_config, defaultConfigName) != 0)) {
        strcpy(config.default_config, defaultConfigName);
        rc = WriteNodeConfig(home, &config);
        if (rc == NODE_HOME_OK && newCfg) made.push_back(nodeCfg);
    }
    UnlockNodeState(lockFd);
    return rc;
}

int InitNodeHome(const char *dir, const char *defaultConfigName,
                 std::vector<std::string> *created) {
    if (created) created->clear();
    if (!dir || !*dir || !defaultConfigName || CheckConfigName(defaultConfigName) != NODE_HOME_OK ||
        strcasecmp(defaultConfigName, "ZEPH") == 0 || !IsUsableDir(dir))
        return NODE_HOME_BAD_ARGUMENT;
    std::vector<std::string> made;
    char stateDir[NODE_PATH_LEN] = "";
    int rc = CompleteNodeHome(dir, defaultConfigName, made, stateDir);
    if (rc != NODE_HOME_OK) {
        RemoveCreated(made, stateDir);
        return rc;
    }
    // The directories as the caller named them, made absolute.
    for (std::string &path : made) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real)) path = real;
    }
    if (created) *created = made;
    return NODE_HOME_OK;
}
