// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// apply_state.h - a node's desired state as "zephctl apply" reads it from
// one file: the START_ZEPH request, the local and the partner LUs, each a
// filled verb block whose keys are the block's field names as --json shows
// them, with the line each key stands on for the messages.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/zephctl/apply/apply_block.h"
#include "tools/zephctl/report/verb_report.h"

namespace zephctl {

// A key of the file that is not valid: where it stands and why.
struct ApplyProblem {
    std::string file;
    int line = 0;    // 1-based; 0 when the file as a whole is meant
    std::string key; // "local_lus[1].lu_name", "" for the file
    std::string message;
    std::string Text() const; // "FILE:LINE: KEY: MESSAGE"
};

// One item of the file: the verb's block filled from its keys.
struct ApplyItem {
    const char *part = "node"; // "node", "local_lus" or "partner_lus"
    uint32_t index = 0;        // in its list
    std::string Where() const; // "local_lus[1]", "node"
    int line = 0;              // where the item begins
    // Each key given, and its line: a few, so a list (a map costs more
    // than the item's block).
    std::vector<std::pair<std::string, int>> keyLines;
    bool Has(const std::string &key) const;
    // The verb and its block as the file fills it; the fields are held by
    // the state, once a kind of block, and the block packed (an item is
    // kept for every LU of the file).
    const char *verb = "";
    const std::vector<FieldInfo> *fields = nullptr;
    PackedBlock packed;
    std::vector<unsigned char> Block() const; // the block, made again
    VerbCall Call() const;                    // the call to issue: the verb, the fields, the block
    int LineOf(const std::string &key) const; // the key's line, else the item's
};

struct ApplyState {
    std::string file; // as the messages name it ("-" is "(standard input)")
    // Each block's field list once, not once an item: the node's (key -2),
    // the local LU's (-1), the partner LU's by its number of alternate aliases.
    std::map<int, std::vector<FieldInfo>> fieldTables;
    bool walked = false; // the text parsed and every key was looked at
    bool hasNode = false;
    ApplyItem node;
    bool restartOnChange = false; // node.restart_on_change
    std::vector<ApplyItem> locals, partners;
};

// Reads path ("-": standard input), YAML or JSON (by the name's extension,
// else JSON when the text begins with '{'), into state. key goes into every
// block. False, with every problem found, when the file is not valid.
bool LoadApplyFile(const std::string &path, const std::string &key, ApplyState *state,
                   std::vector<ApplyProblem> *problems);
// The same check of a file's text already read; path only names it (and
// tells JSON by its extension). Outside input: no text crashes it, hangs
// it or makes it take more than a bounded multiple of the text's size.
bool CheckApplyText(const std::string &path, const std::string &text, const std::string &key,
                    ApplyState *state, std::vector<ApplyProblem> *problems);

} // namespace zephctl
