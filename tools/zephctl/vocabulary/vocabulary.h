// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// vocabulary.h - the published vocabulary: every field of the three blocks
// a caller fills and every key of a state file, with its kind, width,
// range, default, option and help, made from the field tables and their
// rows (block_words.h). `zephctl --json vocabulary` prints it; the console
// builds its forms from it, and tests hold the Ansible modules, the bash
// completion and the manual page equal to it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zephctl {

// The layout of the published form; raised when a key changes meaning.
inline constexpr int vocabularyVersion = 1;

// A key of a state file beside the blocks' fields ("node.restart_on_change").
struct StateFileKey {
    const char *name;
    const char *kind; // "block", "list", "bool"
    const char *help;
};
const std::vector<StateFileKey> &StateFileKeys();

// {"vocabulary": 1, "blocks": [...], "state_file": {"keys": [...]}}
nlohmann::ordered_json VocabularyJson();

// The same as a table, a line each.
std::vector<std::string> VocabularyLines();

} // namespace zephctl
