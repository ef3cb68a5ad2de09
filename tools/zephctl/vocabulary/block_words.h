// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// block_words.h - the words of the three blocks a caller fills: the verb,
// the command that issues it, its key in a state file, and a row for every
// field (its option, help, and what an empty value becomes). The commands
// make their options from these rows, apply takes the state file's keys
// by the same rule, and the vocabulary (vocabulary.h) publishes them: a
// new field is its member in the block, its row in field_table.cpp and its
// row here.
#pragma once

#include <string>
#include <vector>

#include "tools/zephctl/vocabulary/field_options.h"
#include "tools/zephctl/vocabulary/field_table.h"

namespace zephctl {

struct BlockWords {
    const char *verb;     // "DEFINE_LOCAL_LU_ZEPH"
    const char *command;  // "define-local-lu"
    const char *stateKey; // "local_lus": where a state file holds the block
    // The block's fields (a partner LU's with one alternate alias, whose
    // field stands for the list).
    std::vector<FieldInfo> fields;
    // A row per field, in the order the command's help shows the options;
    // the key's is not among them (AddKeyOption, keyHelp).
    std::vector<OptionRow> rows;
};

BlockWords StartWords();
BlockWords LocalLuWords();
BlockWords PartnerLuWords();

// The row of a field (by its name; "alt_alias[0]" is the list's); null
// when words has none.
const OptionRow *RowOfField(const BlockWords &words, const std::string &field);

// The field's key in a state file: its name, the list's for an alternate
// alias; "" for the fields a state file never gives (the key, and the
// count of alternate aliases, which is the list's length).
std::string StateKeyOf(const FieldInfo &f);

// The keys of a state file beside the blocks' fields.
inline constexpr const char *stateRestartKey = "restart_on_change"; // in node
inline constexpr const char *stateAltAliasesKey = "alt_aliases";    // in a partner LU

} // namespace zephctl
