// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node.cfg: the default configuration's name and the configuration that
// QVSETUP.EXE last accepted.
#include <string.h>

#include "standin/node_state.h"

// Stores the node's configuration names as a single record of three text fields. Reading and
// writing take no lock themselves; SetPreparedConfig holds the state lock across both, so its
// change cannot overwrite another locked update.
int ReadNodeConfig(const char *home, NODE_CONFIG *config) {
    memset(config, 0, sizeof *config);
    std::vector<STATE_RECORD> records;
    int rc = ReadStateFile(home, NODE_CFG_FILE, &records);
    if (rc != NODE_HOME_OK) return rc;
    // No record is a valid state: the names stay empty from the memset.
    if (records.empty()) return NODE_HOME_OK;
    if (records.size() != 1) return NODE_HOME_CORRUPT;
    const STATE_RECORD &r = records[0];
    if (CopyString(config->default_config, sizeof config->default_config,
                   GetStateField(r, "default")) != 0 ||
        CopyString(config->prepared_config, sizeof config->prepared_config,
                   GetStateField(r, "prepared")) != 0 ||
        CopyString(config->prepared_file, sizeof config->prepared_file,
                   GetStateField(r, "prepared_file")) != 0)
        return NODE_HOME_CORRUPT;
    return NODE_HOME_OK;
}

// Replaces the whole content, so a caller changing one field must first read the others.
int WriteNodeConfig(const char *home, const NODE_CONFIG *config) {
    STATE_RECORD r;
    r["default"] = config->default_config;
    r["prepared"] = config->prepared_config;
    r["prepared_file"] = config->prepared_file;
    return WriteStateFile(home, NODE_CFG_FILE, {r});
}

int SetPreparedConfig(const char *home, const char *name, const char *file) {
    int lockFd;
    int rc = LockNodeState(home, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    NODE_CONFIG config;
    rc = ReadNodeConfig(home, &config);
    // Only the prepared pair changes and default_config is written back as read. A name or file
    // that does not fit is refused before anything is written.
    if (rc == NODE_HOME_OK &&
        (CopyString(config.prepared_config, sizeof config.prepared_config, name) != 0 ||
         CopyString(config.prepared_file, sizeof config.prepared_file, file) != 0))
        rc = NODE_HOME_BAD_ARGUMENT;
    if (rc == NODE_HOME_OK) rc = WriteNodeConfig(home, &config);
    UnlockNodeState(lockFd);
    return rc;
}
