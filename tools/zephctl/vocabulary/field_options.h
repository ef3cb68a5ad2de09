// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// field_options.h - a command's options as rows, each bound to the block
// field it fills by the field's name (field_table.h): one row makes the
// option, and the same table writes its value into the block, as apply
// writes a state file's key.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/zephctl/vocabulary/field_table.h"

namespace zephctl {

enum class OptionShape {
    Text,    // text that fits the field
    Name,    // the same, and the command cannot do without it
    List,    // repeated text, one value per field "name[i]"
    Byte,    // a one-byte field, 0-255
    Number,  // a four-byte field
    Timer,   // seconds, 0-65535
    Mask,    // dotted or a prefix length, written dotted
    Address, // a dotted IPv4 address
};

// A field's words: its option, its help, and what an empty value becomes.
// The commands make their options from the rows; the published vocabulary
// (vocabulary.h) is made from the same rows.
struct OptionRow {
    const char *field;  // the block field it fills ("alt_alias" for its list)
    const char *option; // "-n,--lu-name"; null: the field has no option of its own
    OptionShape shape;
    std::string help;              // one line
    const char *argName = nullptr; // null: CLI11's own
    std::string example = {};      // Text, Name, List: a value that fits; empty: none shown
    bool showDefault = true;       // Mask, Address: help shows the value taken when absent
    // What the library or the node puts in the field when it is left empty
    // (null: nothing, or nothing fixed), and the one line a form shows for
    // it ("Empty or 0: 300"; empty: none).
    nlohmann::ordered_json fill = nullptr;
    std::string defaultText = {};
};

// The values of one command's options, by the field each fills. A text
// field absent from the command line is written blank, a number 0, an
// address 0.0.0.0, as an empty block holds them.
class FieldValues {
  public:
    // Adds the row's option to cmd; its width is that of its field in
    // fields, which must hold it.
    CLI::Option *Add(CLI::App *cmd, const std::vector<FieldInfo> &fields, const OptionRow &row);

    std::string &Text(const std::string &field) { return text_[field]; }
    unsigned &Number(const std::string &field) { return number_[field]; }
    const std::vector<std::string> &List(const std::string &field) { return list_[field]; }

    // Writes every value into its field of block; values for fields the
    // block does not have are not its and are left out. The name of a
    // field whose value does not fit; "" when all were written.
    std::string Fill(const std::vector<FieldInfo> &fields, unsigned char *block) const;

  private:
    std::map<std::string, std::string> text_;
    std::map<std::string, unsigned> number_;
    std::map<std::string, std::vector<std::string>> list_;
};

} // namespace zephctl
