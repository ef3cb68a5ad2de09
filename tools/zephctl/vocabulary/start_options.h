// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// start_options.h - the start command's option for each response-file
// field of a START_ZEPH block, keyed by the field's name (the keyword
// table's fieldName): the CLI's own words, kept with the CLI.
#pragma once

namespace zephctl {

struct FieldOption {
    const char *field;   // the START_ZEPH member, as the keyword table names it
    const char *option;  // "-n,--fqcp-name"
    const char *argName; // what its argument is called
    const char *help;
    // What an absent value becomes, in words ("the control-point name"),
    // and the library's value for it; null: neither is said.
    const char *absent = nullptr;
    const char *(*fill)(void) = nullptr;
};

// The option of the field; null when the field has none.
const FieldOption *StartFieldOption(const char *fieldName);

} // namespace zephctl
