// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The stand-in node's kernel queries: the configuration names, and the
// node's status. A node process that has died counts as stopped.
#include <string.h>

#include "node/QVKAPI.h"
#include "standin/node_codes.h"
#include "standin/node_entry_gate.h"
#include "standin/node_state.h"

// Copies a name into a blank-padded 8-byte field.
static void PutName(char *field, const char *name) {
    memset(field, ' ', 8);
    memcpy(field, name, strnlen(name, 8));
}

extern "C" uint32_t QvkQueryServices(uint32_t service, uint32_t level, QVKKERNELQSERV *rec,
                                     uint32_t *count) {
    if (service != QVK_SERVICES_KERNEL || level != QVK_SERVICES_LEVEL || !rec || !count ||
        *count < 1)
        return NODE_QVK_BAD_ARGUMENT;
    NodeEntry entry;
    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) return NODE_QVK_NO_NODE_HOME;
    NODE_CONFIG config;
    RUNNING_NODE node;
    if (ReadNodeConfig(home, &config) != NODE_HOME_OK || GetLiveNode(home, &node) != NODE_HOME_OK)
        return NODE_QVK_STATE_ERROR;
    QVKKERNELQSERV out;
    PutName(out.DefCfgName, config.default_config);
    // A starting node already runs its configuration.
    PutName(out.ActCfgName, node.present ? node.config : "");
    out.WkstaType = NODE_WKSTA_TYPE;
    memcpy(rec, &out, sizeof out);
    *count = 1;
    return 0;
}

extern "C" uint32_t QvkQueryStatus(uint32_t selector, uint32_t *status, char *name) {
    if (selector != QVK_STATUS_NODE || !status) return NODE_QVK_BAD_ARGUMENT;
    NodeEntry entry;
    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) return NODE_QVK_NO_NODE_HOME;
    RUNNING_NODE node;
    if (GetLiveNode(home, &node) != NODE_HOME_OK) return NODE_QVK_STATE_ERROR;
    *status = node.present ? node.phase : NODE_PHASE_STOPPED;
    // The name buffer holds 9 bytes: the running configuration's name.
    if (name) {
        memset(name, 0, 9);
        if (node.present) memcpy(name, node.config, strnlen(node.config, 8));
    }
    return 0;
}
