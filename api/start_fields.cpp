// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The keyword table's field rows, once, in the form a tool reads.
#include "api/tool_door.h"

#include "config/keyword_table.h"

namespace {

// Every kind other than a qualified name or a timer is reported as text, so a new RSP_KIND that
// has a field needs its own case here unless it is text.
constexpr START_FIELD_KIND KindOf(RSP_KIND kind) {
    return kind == RSP_FQ_NAME ? START_FIELD_FQ_NAME
           : kind == RSP_TIMER ? START_FIELD_TIMER
                               : START_FIELD_TEXT;
}

// This is the array bound of FieldList, so it must apply the same RspHasField test by which
// MakeFields fills the rows.
constexpr size_t CountFields() {
    size_t n = 0;
    for (const RSP_KEYWORD &row : rspKeywords)
        n += RspHasField(&row) ? 1 : 0;
    return n;
}

struct FieldList {
    START_FIELD rows[CountFields()];
};

constexpr FieldList MakeFields() {
    FieldList list{};
    size_t n = 0;
    for (const RSP_KEYWORD &row : rspKeywords)
        if (RspHasField(&row))
            list.rows[n++] = {row.fieldName, KindOf(row.kind), row.offset, row.width,
                              row.defaultValue};
    return list;
}

constexpr FieldList fields = MakeFields();

} // namespace

// The rows have static storage, so the caller never frees them.
const START_FIELD *StartRequestFields(size_t *count) {
    *count = CountFields();
    return fields.rows;
}
