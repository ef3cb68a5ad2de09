// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The running-node record and the node's liveness: a record counts only
// while the process it names holds the node lock.
#include <stdlib.h>
#include <string.h>

#include "standin/node_state.h"

// Converts the running-node record between RUNNING_NODE and a state file of at most one line, and
// decides whether the recorded node still lives. GetLiveNode builds on ReadRunningNode and then
// compares the recorded pid with the holder of the node lock. A stale record is cleared only in
// the caller's copy; the file stays as it is until ClearRunningNode or the next write.
static int ParseInteger(const std::string &s, long long minValue, long long maxValue,
                        long long *value) {
    if (s.empty()) return -1;
    char *end = nullptr;
    long long v = strtoll(s.c_str(), &end, 10);
    // The whole text must be a number within the range: "12x" stops at the x and is refused, and
    // so is a pid of 2147483648, one above 0x7FFFFFFF.
    if (*end != '\0' || v < minValue || v > maxValue) return -1;
    *value = v;
    return 0;
}

int ReadRunningNode(const char *home, RUNNING_NODE *node) {
    memset(node, 0, sizeof *node);
    std::vector<STATE_RECORD> records;
    int rc = ReadStateFile(home, NODE_RUNNING_FILE, &records);
    if (rc != NODE_HOME_OK) return rc;
    // No record is the normal state of a stopped node; present stays 0.
    if (records.empty()) return NODE_HOME_OK;
    if (records.size() != 1) return NODE_HOME_CORRUPT;
    const STATE_RECORD &r = records[0];
    long long pid, phase, started;
    if (ParseInteger(GetStateField(r, "pid"), 1, 0x7FFFFFFF, &pid) != 0 ||
        ParseInteger(GetStateField(r, "phase"), NODE_PHASE_STARTING, NODE_PHASE_ACTIVE, &phase) !=
            0 ||
        ParseInteger(GetStateField(r, "started"), 0, 0x7FFFFFFFFFFFFFFFLL, &started) != 0 ||
        CopyString(node->config, sizeof node->config, GetStateField(r, "config")) != 0 ||
        CopyString(node->file, sizeof node->file, GetStateField(r, "file")) != 0) {
        // config may already have been copied when a later field fails, so no half-filled node is
        // left.
        memset(node, 0, sizeof *node);
        return NODE_HOME_CORRUPT;
    }
    node->present = 1;
    node->pid = (int32_t)pid;
    node->phase = (uint32_t)phase;
    node->started = started;
    return NODE_HOME_OK;
}

int WriteRunningNode(const char *home, const RUNNING_NODE *node) {
    STATE_RECORD r;
    r["pid"] = std::to_string(node->pid);
    r["phase"] = std::to_string(node->phase);
    r["started"] = std::to_string(node->started);
    r["config"] = node->config;
    r["file"] = node->file;
    return WriteStateFile(home, NODE_RUNNING_FILE, {r});
}

int ClearRunningNode(const char *home) {
    return WriteStateFile(home, NODE_RUNNING_FILE, {});
}

int GetLiveNode(const char *home, RUNNING_NODE *node) {
    int rc = ReadRunningNode(home, node);
    if (rc != NODE_HOME_OK || !node->present) return rc;
    pid_t holder = GetNodeLockHolder(home);
    // When the holder cannot be determined, the node is reported neither as running nor as
    // stopped.
    if (holder < 0) return NODE_HOME_IO_ERROR;
    // A recorded pid is at least 1, so a holder of 0 never matches. With pid 4120 recorded, holder
    // 0 (the process died) and holder 4200 (another process) both clear the node.
    if (holder != node->pid) memset(node, 0, sizeof *node);
    return NODE_HOME_OK;
}
