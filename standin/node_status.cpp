// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// GetNodeStatus: the node's configurations and process, read without the
// state lock (every state file is replaced whole, so each read is whole).
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "standin/node_state.h"

int GetNodeStatus(const char *dir, NODE_STATUS *status) {
    if (!status) return NODE_HOME_BAD_ARGUMENT;
    memset(status, 0, sizeof *status);
    int rc = CheckNodeHome(dir);
    if (rc != NODE_HOME_OK) return rc;
    char real[PATH_MAX];
    if (CopyString(status->home, sizeof status->home, realpath(dir, real) ? real : dir) != 0)
        return NODE_HOME_BAD_ARGUMENT;
    rc = GetProfileValue(dir, NODE_PROFILE_KEY, status->config_dir, sizeof status->config_dir);
    if (rc != NODE_HOME_OK && rc != NODE_HOME_CORRUPT) return rc;
    NODE_CONFIG config;
    if ((rc = ReadNodeConfig(dir, &config)) != NODE_HOME_OK) return rc;
    strcpy(status->default_config, config.default_config);
    strcpy(status->prepared_config, config.prepared_config);
    strcpy(status->prepared_file, config.prepared_file);
    RUNNING_NODE node;
    if ((rc = GetLiveNode(dir, &node)) != NODE_HOME_OK) return rc;
    if (node.present) {
        strcpy(status->active_config, node.config);
        strcpy(status->active_file, node.file);
        status->pid = node.pid;
        status->phase = node.phase;
        status->started = node.started;
    }
    return NODE_HOME_OK;
}
