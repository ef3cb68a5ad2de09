// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The last apply's outcome in the node home.
#include "tools/zephctl/admin/apply_record.h"

#include <iostream>

#include "tools/zephctl/admin/drift.h"
#include "tools/zephctl/admin/node_records.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {
// Writes and reads back one JSON record under this name in the node home, so writer and reader
// must agree on the name and on the keys. A clean apply also refreshes the drift record. Failures
// to write go to stderr and never reach the caller.
const char recordName[] = "last_apply";
}

void RecordApplyOutcome(const std::string &home, const std::string &stateFile,
                        const ApplyTally &tally, int exitStatus) {
    // Without a home there is nowhere to keep a record, so nothing is written.
    if (home.empty()) return;
    // One clock reading serves both records, so the apply and the drift entry carry the same time.
    const int64_t now = NowSeconds();
    const nlohmann::ordered_json j = {
        {"time", UtcTime(now)},       {"state_file", RecordedFileName(stateFile)},
        {"ok", !tally.failed},        {"changes", tally.changes},
        {"failures", tally.failures}, {"exit_status", exitStatus}};
    std::string why;
    if (!WriteNodeRecord(home, recordName, j, &why))
        std::cerr << "zephctl: the apply's outcome is not on record: " << Printable(why) << "\n";
    // Tried even when the first write failed; a failed apply leaves the earlier drift record as it
    // was.
    if (!tally.failed && !RecordDrift(home, stateFile, DriftState::InSync, 0, now, &why))
        std::cerr << "zephctl: the drift record is not updated: " << Printable(why) << "\n";
}

LastApply ReadLastApply(const std::string &home) {
    LastApply a;
    const nlohmann::ordered_json j = ReadNodeRecord(home, recordName);
    // Without a JSON object, the defaults go back with known still false.
    if (!j.is_object()) return a;
    a.time = ParseUtcTime(RecordText(j, "time"));
    if (a.time < 0) return a;
    a.known = true;
    a.stateFile = RecordText(j, "state_file");
    a.ok = RecordFlag(j, "ok");
    a.changes = RecordCount(j, "changes");
    a.failures = RecordCount(j, "failures");
    // Only the low eight bits are kept, the range of a process exit status: 259 on record reads as
    // 3.
    a.exitStatus = int(RecordCount(j, "exit_status") & 0xFF);
    return a;
}

} // namespace zephctl
