// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// lu_record_fields.h - the fields of the node's LU records (the seam's
// NODE_LOCAL_LU and partner LU, not the verbs' blocks), each once: its
// name in reports, its value in JSON, and its text as a difference shows
// it. The listing and the comparison both walk these rows.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "node/node_values.h"

namespace zephctl {

template <typename Record> struct LuRecordField {
    const char *name;
    nlohmann::ordered_json (*json)(const Record &);
    // The value compared, as people read it.
    std::string (*text)(const Record &);
    // A value some nodes do not keep: compared only where both records
    // have it (null: every record has it).
    bool (*known)(const Record &);
};

const std::vector<LuRecordField<NODE_LOCAL_LU>> &LocalLuRecordFields();
const std::vector<LuRecordField<NodePartnerLu>> &PartnerLuRecordFields();

} // namespace zephctl
