// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_records.h - what zephctl keeps of its own in the node home, beside
// the node's files: the last apply's outcome, the drift check's, and the
// last result of each verb it issued. Each is one small JSON file, replaced
// whole (base/atomic_file.h), so that node status and node metrics read
// them cheaply and a reader never sees half of one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace zephctl {

// The record NAME ("drift", "last_apply", "verbs") of the home: its JSON
// object, or null when there is none or it cannot be read as one.
nlohmann::ordered_json ReadNodeRecord(const std::string &home, const char *name);

// Removes the record NAME of the home, if there is one.
void RemoveNodeRecord(const std::string &home, const char *name);

// A record's member of the kind asked for, else the fallback: a record
// edited by hand does not make a reader fail.
std::string RecordText(const nlohmann::ordered_json &j, const char *key);
uint64_t RecordCount(const nlohmann::ordered_json &j, const char *key);
bool RecordFlag(const nlohmann::ordered_json &j, const char *key);

// Replaces the record NAME of the home with j; false, and why in *why,
// when it cannot be written (the old record stays as it was).
bool WriteNodeRecord(const std::string &home, const char *name, const nlohmann::ordered_json &j,
                     std::string *why);

// Changes the record NAME of the home in place: reads it (null when there
// is none), lets change edit it, and writes it back, while no other
// zephctl does the same to any record of the home, so that two commands
// ending at once both keep what they added. False, and why in *why, when
// it cannot be written.
bool UpdateNodeRecord(const std::string &home, const char *name,
                      const std::function<void(nlohmann::ordered_json &)> &change,
                      std::string *why);

// Seconds since the epoch as RFC 3339 in UTC ("2027-01-04T08:00:00Z"), and
// back; ParseUtcTime gives -1 for a text of another form.
std::string UtcTime(int64_t seconds);
int64_t ParseUtcTime(const std::string &text);

// The state file as a record names it: absolute, so that it says the same
// seen from anywhere ("-", standard input, as it is).
std::string RecordedFileName(const std::string &file);

// Now, in seconds since the epoch.
int64_t NowSeconds();

// Replaces path with text whole; false with errno's text in *why when it
// cannot.
bool ReplaceFile(const std::string &path, const std::string &text, std::string *why);

} // namespace zephctl
