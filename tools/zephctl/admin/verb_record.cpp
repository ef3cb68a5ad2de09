// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The verbs' last results in the node home.
#include "tools/zephctl/admin/verb_record.h"

#include <iostream>

#include "tools/zephctl/admin/node_records.h"
#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

namespace {

const char recordName[] = "verbs";

// This process's verbs; zephctl issues them from one thread.
std::map<std::string, VerbOutcome> &Noted() {
    static std::map<std::string, VerbOutcome> noted;
    return noted;
}

// The results a record holds; entries that are not one are passed over.
std::map<std::string, VerbOutcome> RecordedResults(const nlohmann::ordered_json &j) {
    std::map<std::string, VerbOutcome> all;
    if (!j.is_object()) return all;
    for (const auto &[verb, v] : j.items()) {
        if (!v.is_object()) continue;
        VerbOutcome o;
        o.time = ParseUtcTime(RecordText(v, "time"));
        o.primaryRc = uint16_t(RecordCount(v, "primary_rc"));
        o.secondaryRc = uint32_t(RecordCount(v, "secondary_rc"));
        o.primaryName = RecordText(v, "primary_rc_name");
        o.secondaryName = RecordText(v, "secondary_rc_name");
        if (o.time >= 0) all[verb] = o;
    }
    return all;
}

} // namespace

void NoteVerbResult(const std::string &verb, const VerbOutcome &outcome) {
    Noted()[verb] = outcome;
}

std::map<std::string, VerbOutcome> ReadVerbResults(const std::string &home) {
    return RecordedResults(ReadNodeRecord(home, recordName));
}

void SaveVerbResults() {
    if (Noted().empty()) return;
    const NodeHome home = NodeHome::Find();
    if (!home.Found()) return;
    std::string why;
    const bool saved = UpdateNodeRecord(
        home.Path(), recordName,
        [&](nlohmann::ordered_json &j) {
            std::map<std::string, VerbOutcome> all = RecordedResults(j);
            // Another zephctl may have recorded a later result of the same
            // verb meanwhile: the later one stays.
            for (const auto &[verb, o] : Noted()) {
                auto it = all.find(verb);
                if (it == all.end() || o.time >= it->second.time) all[verb] = o;
            }
            j = nlohmann::ordered_json::object();
            for (const auto &[verb, o] : all)
                j[verb] = {{"time", UtcTime(o.time)},
                           {"primary_rc", o.primaryRc},
                           {"secondary_rc", o.secondaryRc},
                           {"primary_rc_name", o.primaryName},
                           {"secondary_rc_name", o.secondaryName}};
        },
        &why);
    if (!saved)
        std::cerr << "zephctl: the verbs' results are not on record: " << Printable(why) << "\n";
    Noted().clear();
}

} // namespace zephctl
