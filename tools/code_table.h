// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// code_table.h - the verb results of the one list of return codes
// (api/return_codes.def) as two tables of rows: the pairs the library
// reports itself and the pairs the node's APPC entry reports for the
// definition verbs, and the library's primary codes by name. zephctl's
// descriptions and the manual pages' code lists (code_list) both read
// these rows.
#pragma once

#include <cstdint>

#include "api/tool_door.h"

// zephctl's exit status for a node's pair, as the list gives it.
enum class CodeExit { Ok, Failure, ParameterCheck };

struct CodeRow {
    uint16_t opcode; // 0: any verb (node rows: the definition verbs)
    uint16_t primary;
    uint32_t secondary;
    const char *primaryName;
    const char *secondaryName; // "" for none
    const char *meaning;
    CodeExit exit; // node rows; the library's follow from the primary code
};

inline constexpr CodeRow libraryCodeRows[] = {
#define ZEPH_RESULT(opcode, primary, secondary, meaning)                                           \
    {opcode, primary, secondary, #primary, (secondary) ? #secondary : "", meaning, CodeExit::Ok},
#include "api/return_codes.def"
};

inline constexpr CodeRow nodeCodeRows[] = {
#define NODE_RESULT(primary, secondary, exitCode, meaning)                                         \
    {0, primary, secondary, #primary, #secondary, meaning, CodeExit::exitCode},
#include "api/return_codes.def"
};

struct PrimaryRow {
    uint16_t value;
    const char *name;
    const char *meaning;
};

inline constexpr PrimaryRow libraryPrimaryRows[] = {
#define ZEPH_PRIMARY(name, value, meaning) {name, #name, meaning},
#include "api/return_codes.def"
};
