// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// verb_report.h - running one verb through ZEPHAPI and reporting it: the
// return codes by name with their meaning, and the fields that the library
// completed or replaced (before -> after), as text or as one JSON object.
// The commands add what they know beyond the verb (changed, branch, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/vocabulary/field_table.h"
#include "tools/zephctl/report/return_codes.h"
#include "tools/zephctl/report/verb_events.h"

namespace zephctl {

struct VerbCall {
    std::string verb;                 // "START_ZEPH"
    std::vector<FieldInfo> fields;    // what to compare and show
    std::vector<unsigned char> block; // the filled block, opcode included
};

struct VerbResult {
    std::vector<unsigned char> before; // the block as it was handed over
    uint16_t opcode = 0;               // as the block holds it afterwards
    uint16_t primaryRc = 0;
    uint32_t secondaryRc = 0;
    CodeDescription codes; // described by the verb that was issued
    double seconds = 0;
    // The library's account of the call (ZEPH_TRACE_EVENT): its events, the
    // branch START_ZEPH took and the failure that ended it, the cause.
    VerbEvents trace;
};

// DescribeCodes, with the local host's name in the meaning when the
// library found no address for it.
CodeDescription DescribeVerbCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc);

// Issues the verb with ZEPHAPI, exactly as any caller would, with its events
// collected (CollectVerbEvents, verb_events.h) into r.trace. around, when given, wraps the
// call (START_ZEPH shows progress with it).
VerbResult IssueVerb(VerbCall &call,
                     const std::function<void(const std::function<void()> &)> &around = {});

// Fills r's opcode and codes from the block as the verb (or its completion
// without the node) left it; r->before holds the block as it was given.
void ReadVerbCodes(const std::vector<unsigned char> &block, VerbResult *r);

// The events of several verbs of one command, in order, for "events".
nlohmann::ordered_json JoinedEvents(const std::vector<const VerbResult *> &results);

// What a command adds to the verb's report.
struct ReportExtras {
    nlohmann::ordered_json json = nlohmann::ordered_json::object(); // keys after the verb's
    std::vector<std::string> lines;                                 // text lines after it
};

// The report as one JSON object: the verb, its codes by name, what was
// completed or replaced, the block, "cause" (the failure event, or null)
// and "events" (r's own, unless extras gives them), then the extras' keys.
nlohmann::ordered_json VerbReportJson(const VerbCall &call, const VerbResult &r,
                                      const ReportExtras &extras, int exitCode);

// Prints the report (one JSON object, or text) and returns exitCode. The
// JSON object carries "cause" (the failure event, or null) and "events"
// (r's own, unless extras gives them); the text names the cause.
int PrintVerbReport(const VerbCall &call, const VerbResult &r, bool json,
                    const ReportExtras &extras, int exitCode);

} // namespace zephctl
