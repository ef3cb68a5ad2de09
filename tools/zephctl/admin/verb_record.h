// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// verb_record.h - the last result of each verb zephctl issued, kept in the
// node home for node metrics: noted as each verb returns, written once
// when the command ends (an apply of many LUs writes it once).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zephctl {

struct VerbOutcome {
    int64_t time = -1; // when it returned, seconds since the epoch
    uint16_t primaryRc = 0;
    uint32_t secondaryRc = 0;
    std::string primaryName, secondaryName; // the codes by name
};

// Notes the verb's result (the last one of a verb wins).
void NoteVerbResult(const std::string &verb, const VerbOutcome &outcome);

// Adds what this process noted to the record of the node home along DPATH,
// if there is one; a record that cannot be written is said on stderr.
void SaveVerbResults();

// The record: verb -> its last result.
std::map<std::string, VerbOutcome> ReadVerbResults(const std::string &home);

} // namespace zephctl
