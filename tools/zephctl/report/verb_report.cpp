// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Issues a verb and reports its outcome.
#include "tools/zephctl/report/verb_report.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <iostream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/admin/node_records.h"
#include "tools/zephctl/admin/verb_record.h"
#include "api/tool_door.h"
#include "tools/zephctl/report/json_out.h"
#include "tools/zephctl/report/return_codes.h"

namespace zephctl {

namespace {

// The local host's name as the library looks it up; "" when it cannot be had.
std::string LocalHostName() {
    // The leading :: picks the library's function over this one of the same name. A nonzero result
    // gives "", which NoLocalAddressMeaning words as a name that could not be obtained.
    char name[256] = {0};
    if (::LocalHostName(name, sizeof name) != 0) return "";
    return name;
}

bool IsText(FieldKind k) {
    return k == FieldKind::Ebcdic || k == FieldKind::Ascii;
}

// Quotes let an empty text value show as "" instead of leaving a gap beside the arrow; values of
// other kinds stay bare.
std::string Shown(const FieldInfo &f, const std::string &text) {
    return IsText(f.kind) ? "\"" + text + "\"" : text;
}

void PrintReportText(const VerbCall &call, const VerbResult &r) {
    const std::vector<unsigned char> &before = r.before;
    const CodeDescription &d = r.codes;
    std::string codes = d.primaryName + " (" + Hex16(r.primaryRc) + ")";
    // A zero secondary code without a name is left out. A nonzero one without a name shows its hex
    // twice, such as "0x00000012 (0x00000012)".
    if (r.secondaryRc != 0 || !d.secondaryName.empty())
        codes += ", " + (d.secondaryName.empty() ? Hex32(r.secondaryRc) : d.secondaryName) + " (" +
                 Hex32(r.secondaryRc) + ")";
    std::cout << call.verb << ": " << codes << (d.fromNode ? " [node]" : "") << "\n";
    std::cout << "  " << d.meaning << "\n";
    for (const std::string &line : CauseLines(r.trace.failure))
        std::cout << "  " << line << "\n";
    // A failure whose account was not had still says so, and why.
    if (!r.trace.failure.is_object() && r.primaryRc != PRC_OK)
        std::cout << "  cause: not known: "
                  << (!r.trace.captured && !r.trace.problem.empty()
                          ? r.trace.problem
                          : "the library gave no account of the failure")
                  << "\n";

    std::vector<FieldChange> changes = DiffFields(call.fields, before.data(), call.block.data());
    if (changes.empty()) return;
    // The widest name has to be known before the first row is printed. With names of 3 and 9
    // characters, the short one is followed by 9 - 3 + 2 = 8 blanks and the long one by 2, so the
    // values line up.
    size_t width = 0;
    for (const FieldChange &c : changes)
        width = std::max(width, c.field->name.size());
    std::cout << "completed or replaced (before -> after):\n";
    for (const FieldChange &c : changes) {
        std::cout << "  " << c.field->name << std::string(width - c.field->name.size() + 2, ' ')
                  << Shown(*c.field, c.before) << " -> " << Shown(*c.field, c.after);
        // A field can be listed although both of its shown texts are equal; without this note the
        // row would look like no change at all.
        if (c.before == c.after) std::cout << "  (only the fill bytes differ)";
        std::cout << "\n";
    }
}

} // namespace

// Only the meaning is replaced, so names and exit status stay those of DescribeCodes. The host
// name is looked up just for this one failure.
CodeDescription DescribeVerbCodes(uint16_t opcode, uint16_t primaryRc, uint32_t secondaryRc) {
    CodeDescription d = DescribeCodes(opcode, primaryRc, secondaryRc);
    if (IsNoLocalAddress(opcode, primaryRc, secondaryRc))
        d.meaning = NoLocalAddressMeaning(LocalHostName());
    return d;
}

// call.block is both input and output: the verb writes its answer over the request. A given around
// has to run the function it receives before it returns, or the codes read below are those of the
// block as it was filled.
VerbResult IssueVerb(VerbCall &call,
                     const std::function<void(const std::function<void()> &)> &around) {
    VerbResult r;
    // Copied before the call, since this is the only record of the request: the before and after
    // report and the choice of the code descriptions both rest on it.
    r.before = call.block;
    std::function<void()> issue = [&call] { ZEPHAPI(call.block.data()); };
    r.trace = CollectVerbEvents([&] {
        // The time includes whatever around does besides the call, but not the collector's work
        // before and after this function.
        auto t0 = std::chrono::steady_clock::now();
        if (around)
            around(issue);
        else
            issue();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    // Must precede the note below, which takes its codes and names from r.
    ReadVerbCodes(call.block, &r);
    NoteVerbResult(call.verb, {NowSeconds(), r.primaryRc, r.secondaryRc, r.codes.primaryName,
                               r.codes.secondaryName});
    return r;
}

// Events are copied in the order of the vector, then in each result's own order. The pointers must
// not be null; with no results the value is an empty array, not null.
nlohmann::ordered_json JoinedEvents(const std::vector<const VerbResult *> &results) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const VerbResult *r : results)
        for (const auto &e : r->trace.events)
            all.push_back(e);
    return all;
}

// Both block and r->before must hold at least a ZEPH_HDR, so r->before has to be set first.
// Copying the headers out avoids any demand on the alignment of the bytes.
void ReadVerbCodes(const std::vector<unsigned char> &block, VerbResult *r) {
    ZEPH_HDR h, given;
    memcpy(&h, block.data(), sizeof h);
    memcpy(&given, r->before.data(), sizeof given);
    r->opcode = h.opcode;
    r->primaryRc = h.primary_rc;
    r->secondaryRc = h.secondary_rc;
    // Describe by the verb that was issued, whatever the opcode field holds now.
    r->codes = DescribeVerbCodes(given.opcode, h.primary_rc, h.secondary_rc);
}

nlohmann::ordered_json VerbReportJson(const VerbCall &call, const VerbResult &r,
                                      const ReportExtras &extras, int exitCode) {
    const std::vector<unsigned char> &before = r.before;
    const CodeDescription &d = r.codes;
    nlohmann::ordered_json j;
    j["verb"] = call.verb;
    j["opcode"] = r.opcode;
    j["primary_rc"] = r.primaryRc;
    j["primary_rc_name"] = d.primaryName;
    j["secondary_rc"] = r.secondaryRc;
    j["secondary_rc_name"] = d.secondaryName;
    j["codes_from"] = d.fromNode ? "node" : "library";
    j["meaning"] = d.meaning;
    // The caller's status, which can differ from d.exitCode: a start that finds other values
    // running can end with ExitFailure though the verb's codes count as success.
    j["exit_code"] = exitCode;
    j["elapsed_seconds"] = r.seconds;
    j["changes"] = ChangesJson(DiffFields(call.fields, before.data(), call.block.data()), "before",
                               before.data(), "after", call.block.data());
    j["block"] = BlockJson(call.fields, call.block.data());
    j["cause"] = r.trace.failure;
    j["events"] = r.trace.events;
    if (!r.trace.captured) j["events_problem"] = r.trace.problem;
    // Runs last so that a command's key replaces one of the same name set above, as "events" does
    // when several verbs were joined.
    for (const auto &[k, v] : extras.json.items())
        j[k] = v;
    return j;
}

// extras.json is used only for JSON and extras.lines only for text, so a message meant for both
// has to be put in both.
int PrintVerbReport(const VerbCall &call, const VerbResult &r, bool json,
                    const ReportExtras &extras, int exitCode) {
    if (json) {
        PrintJson(VerbReportJson(call, r, extras, exitCode));
    } else {
        PrintReportText(call, r);
        for (const std::string &line : extras.lines)
            std::cout << line << "\n";
    }
    std::cout.flush();
    return exitCode;
}

} // namespace zephctl
