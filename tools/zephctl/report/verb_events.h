// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
//
// verb_events.h - the library's own account of a verb: the JSON lines it
// writes to ZEPH_TRACE_EVENT, read into what zephctl reports from them (the
// branch START_ZEPH took, the failure that ended the verb) and the cause as
// the text report shows it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/tool_door.h"

namespace zephctl {

struct VerbEvents {
    // The events could be collected; when not, problem says why and the
    // rest stays empty.
    bool captured = false;
    std::string problem;
    // Every event as the library wrote it, in order.
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    // START_ZEPH: the branch it took under its lock; LOOK_BRANCH_NONE when
    // it took none (it failed before).
    LOOK_BRANCH branch = LOOK_BRANCH_NONE;
    // The "failure" event (the first, should there be more), or null.
    nlohmann::ordered_json failure;
    // Lines that were not a JSON object: left out of events.
    size_t malformedLines = 0;
};

// Reads the event lines a verb wrote. captured is set.
VerbEvents ParseVerbEvents(const std::string &text);

// Runs issue() with the library's account handed to zephctl through its
// trace sink (api/tool_door.h): every event of the verbs it issues, or of
// a look it brackets with LookStart, in order. The targets the user's
// ZEPH_TRACE and ZEPH_TRACE_EVENT name get their lines from the library as
// for any other caller.
VerbEvents CollectVerbEvents(const std::function<void()> &issue);

// The cause for the text report: "cause: MESSAGE", then a line for each of
// the file and line, the program and its status, the error, the field and
// the host that the failure names. None for a null failure.
std::vector<std::string> CauseLines(const nlohmann::ordered_json &failure);

// The same in one line: "MESSAGE (file F, line L; ...)".
std::string CauseSummary(const nlohmann::ordered_json &failure);

} // namespace zephctl
