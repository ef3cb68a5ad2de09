// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Options bound to block fields, and the block filled from them.
#include "tools/zephctl/vocabulary/field_options.h"

#include <stdexcept>

#include "tools/zephctl/vocabulary/verb_options.h"

namespace zephctl {

namespace {

// A List row names no single field, so its first element supplies the width: alt_alias is looked
// up as alt_alias[0].
const FieldInfo &FieldOfRow(const std::vector<FieldInfo> &fields, const OptionRow &row) {
    const std::string name =
        row.shape == OptionShape::List ? std::string(row.field) + "[0]" : row.field;
    const FieldInfo *f = FindField(fields, name);
    // A row naming no field of its block is zephctl's own fault (main).
    if (!f) throw std::logic_error("no block field " + name + " for the option " + row.option);
    return *f;
}

CLI::Validator Fits(const FieldInfo &f, const OptionRow &row) {
    return row.example.empty() ? FitsField(f.width) : FitsField(f.width, row.example);
}

} // namespace

// CLI11 keeps references to the map entries bound here. Map entries stay in place when others are
// added, but this object must live until parsing is done.
CLI::Option *FieldValues::Add(CLI::App *cmd, const std::vector<FieldInfo> &fields,
                              const OptionRow &row) {
    const FieldInfo &f = FieldOfRow(fields, row);
    CLI::Option *opt = nullptr;
    switch (row.shape) {
    case OptionShape::Text:
    case OptionShape::Name:
        opt = cmd->add_option(row.option, text_[row.field], row.help)->check(Fits(f, row));
        if (row.shape == OptionShape::Name) opt->required();
        break;
    case OptionShape::List:
        // take_all keeps the value of every repetition; allow_extra_args(false) limits each flag
        // to one value, so a following word is not swallowed as another alias.
        opt = cmd->add_option(row.option, list_[row.field], row.help)
                  ->check(Fits(f, row))
                  ->take_all()
                  ->allow_extra_args(false);
        break;
    case OptionShape::Byte:
        opt = AddByteOption(cmd, row.option, number_[row.field], row.help);
        break;
    case OptionShape::Number:
        // The upper limit is the largest value of a four-byte field, 2^32 - 1.
        opt = cmd->add_option(row.option, number_[row.field], row.help)
                  ->check(CLI::Range(0ul, 4294967295ul));
        break;
    case OptionShape::Timer:
        opt =
            cmd->add_option(row.option, number_[row.field], row.help)->check(CLI::Range(0, 65535));
        break;
    case OptionShape::Mask:
    case OptionShape::Address: {
        std::string &value = text_[row.field];
        // Set before capture_default_str reads it for the help; Fill also needs it, since an empty
        // text does not parse as an address.
        value = "0.0.0.0";
        opt = cmd->add_option(row.option, value, row.help);
        // A mask is transformed because a prefix length is rewritten in dotted form; an address is
        // only accepted or refused.
        if (row.shape == OptionShape::Mask)
            opt->transform(MaskValue());
        else
            opt->check(Ipv4Address());
        if (row.showDefault) opt->capture_default_str();
        break;
    }
    }
    if (row.argName) opt->type_name(row.argName);
    return opt;
}

// Stops at the first value that does not fit, leaving earlier ones written, so the block is usable
// only when "" is returned.
std::string FieldValues::Fill(const std::vector<FieldInfo> &fields, unsigned char *block) const {
    for (const auto &[name, text] : text_)
        if (const FieldInfo *f = FindField(fields, name))
            if (!WriteFieldText(*f, block, text)) return name;
    for (const auto &[name, n] : number_)
        if (const FieldInfo *f = FindField(fields, name))
            if (!WriteFieldNumber(*f, block, n)) return name;
    for (const auto &[name, items] : list_)
        for (size_t i = 0; i < items.size(); i++) {
            const std::string item = name + "[" + std::to_string(i) + "]";
            const FieldInfo *f = FindField(fields, item);
            // Unlike the loops above, a missing field is an error here: fields must have been
            // built for at least as many aliases as the list holds, or one would be lost silently.
            if (!f || !WriteFieldText(*f, block, items[i])) return item;
        }
    return "";
}

} // namespace zephctl
