// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Two LU definitions compared row by row of the record's fields.
#include "tools/zephctl/lu/lu_compare.h"

#include "tools/zephctl/lu/lu_record_fields.h"

namespace zephctl {

namespace {

// Differences come out in the order of the rows, and values are compared as the texts shown to
// people, not as raw bytes.
template <typename Record>
std::vector<FieldDifference> Differences(const std::vector<LuRecordField<Record>> &rows,
                                         const Record &node, const Record &requested) {
    std::vector<FieldDifference> d;
    for (const LuRecordField<Record> &f : rows) {
        // A row without a known test is always compared; one with it is skipped unless both
        // records pass, so a value missing on either side is not reported as a difference.
        if (f.known && !(f.known(node) && f.known(requested))) continue;
        std::string held = f.text(node), asked = f.text(requested);
        // The texts are moved only after the comparison has used them.
        if (held != asked) d.push_back({f.name, std::move(held), std::move(asked)});
    }
    return d;
}

} // namespace

std::vector<std::string> AltAliasesOf(const NodePartnerLu &lu) {
    return lu.alt_aliases;
}

std::vector<FieldDifference> LuDifferences(const NODE_LOCAL_LU &node,
                                           const NODE_LOCAL_LU &requested) {
    return Differences(LocalLuRecordFields(), node, requested);
}

std::vector<FieldDifference> LuDifferences(const NodePartnerLu &node,
                                           const NodePartnerLu &requested) {
    return Differences(PartnerLuRecordFields(), node, requested);
}

} // namespace zephctl
