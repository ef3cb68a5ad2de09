// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// drift.h - whether the node is as its state file says: the drift check
// ("zephctl node drift FILE", a dry run of apply) and its record in the
// node home, which node status and node metrics show.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace CLI {
class App;
}

namespace zephctl {

struct Context;

enum class DriftState { InSync, Drifted, Unknown };

struct DriftRecord {
    DriftState state = DriftState::Unknown;
    std::string stateFile; // "" when never checked
    int64_t since = -1;    // when it first drifted; -1 when it is not drifted
    int64_t checked = -1;  // the last check; -1 never
    uint64_t changes = 0;  // parts that differ
};

const char *DriftStateName(DriftState state); // "in_sync", "drifted", "unknown"

DriftRecord ReadDrift(const std::string &home);

// Records a check's outcome at time now. A drift that goes on keeps the
// time it began; a check of another file begins anew.
bool RecordDrift(const std::string &home, const std::string &stateFile, DriftState state,
                 uint64_t changes, int64_t now, std::string *why);

// The record gone (the node was reset): the drift is unknown until the
// next check.
void ForgetDrift(const std::string &home);

// {"state", "state_file", "since", "checked", "changes"}, nulls for what is
// not known; and the line of node status.
nlohmann::ordered_json DriftJson(const DriftRecord &d);
std::string DriftText(const DriftRecord &d);

// node drift FILE
void AddNodeDriftCommand(CLI::App *node, Context &ctx);

} // namespace zephctl
