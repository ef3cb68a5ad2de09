// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ResetNode: the node back to a fresh home, keeping its files and its
// default configuration's name.
#include "standin/lu_store.h"
#include "standin/node_state.h"

int ResetNode(const char *dir) {
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    // A node left running would outlive its cleared record.
    rc = StopNode(dir);
    if (rc != NODE_HOME_OK) return rc;
    int lockFd;
    rc = LockNodeState(dir, &lockFd);
    if (rc != NODE_HOME_OK) return rc;
    NODE_CONFIG config;
    rc = ReadNodeConfig(dir, &config);
    if (rc == NODE_HOME_OK) {
        config.prepared_config[0] = '\0';
        config.prepared_file[0] = '\0';
        rc = WriteNodeConfig(dir, &config);
    }
    if (rc == NODE_HOME_OK) rc = ClearRunningNode(dir);
    if (rc == NODE_HOME_OK) rc = ClearLuStore(dir);
    UnlockNodeState(lockFd);
    return rc;
}
