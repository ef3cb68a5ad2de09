// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_fields.h - one value of a state file into its block field: the
// field's kind (field_table.h) says what the value must be and how it is
// written, so that every field --json shows can be given by its name.
#pragma once

#include <string>

#include "tools/zephctl/vocabulary/field_table.h"

namespace zephctl {

// A scalar of the file: its text, and whether it was quoted (a string in
// JSON, a quoted scalar in YAML) or plain (a number, true, null).
struct ScalarValue {
    std::string text;
    bool quoted = false;
};

// Writes value into f's bytes of block. "" when done; else why the value
// does not fit the field (nothing is written then).
std::string PutFieldValue(const FieldInfo &f, unsigned char *block, const ScalarValue &value);

// A plain scalar that YAML and JSON read as a number, a boolean or null.
bool IsTypedPlain(const ScalarValue &value);

// true or false: the booleans of YAML and JSON.
bool ParseBool(const ScalarValue &value, bool *b);

} // namespace zephctl
