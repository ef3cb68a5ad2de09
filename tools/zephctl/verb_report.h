// verb_report.h - running one verb through ZEPHAPI and reporting it: the
// return codes by name with their meaning, and the fields that the library
// completed or replaced (before -> after), as text or as one JSON object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/field_table.h"

namespace zephctl {

struct VerbCall {
    std::string verb;                 // "START_ZEPH"
    std::vector<FieldInfo> fields;    // what to compare and show
    std::vector<unsigned char> block; // the filled block, opcode included
};

// Issues the verb with ZEPHAPI, exactly as any caller would, prints the
// report on stdout and returns zephctl's exit status for the outcome.
// around, when given, wraps the call (START_ZEPH shows progress with it).
// addToReport, when given, adds to the report after the verb: keys of the
// JSON object (json given), or lines on stdout (json null).
int RunVerb(VerbCall &call, bool json,
            const std::function<void(const std::function<void()> &)> &around = {},
            const std::function<void(nlohmann::ordered_json *json)> &addToReport = {});

} // namespace zephctl
