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

#include "tools/zephctl/field_table.h"
#include "tools/zephctl/return_codes.h"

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
};

// DescribeCodes, with the local host's name in the meaning when the
// library found no address for it.
CodeDescription DescribeVerbCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc);

// Issues the verb with ZEPHAPI, exactly as any caller would. around, when
// given, wraps the call (START_ZEPH shows progress with it).
VerbResult IssueVerb(VerbCall &call,
                     const std::function<void(const std::function<void()> &)> &around = {});

// Fills r's opcode and codes from the block as the verb (or its completion
// without the node) left it; r->before holds the block as it was given.
void ReadVerbCodes(const std::vector<unsigned char> &block, VerbResult *r);

// What a command adds to the verb's report.
struct ReportExtras {
    nlohmann::ordered_json json = nlohmann::ordered_json::object(); // keys after the verb's
    std::vector<std::string> lines;                                 // text lines after it
};

// The report as one JSON object: the verb, its codes by name, what was
// completed or replaced, the block, then the extras' keys.
nlohmann::ordered_json VerbReportJson(const VerbCall &call, const VerbResult &r,
                                      const ReportExtras &extras, int exitCode);

// Prints the report (one JSON object, or text) and returns exitCode.
int PrintVerbReport(const VerbCall &call, const VerbResult &r, bool json,
                    const ReportExtras &extras, int exitCode);

} // namespace zephctl
