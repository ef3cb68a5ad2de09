// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Shared option helpers.
#include "tools/zephctl/vocabulary/verb_options.h"

#include <netinet/in.h>

#include <sstream>

#include "tools/zephctl/vocabulary/block_fields.h"
#include "tools/zephctl/cli/command_error.h"
#include "tools/zephctl/cli/manual_help.h"

namespace zephctl {

// A field of a block holds printable ASCII only, as a state file's value
// does (apply_fields.cpp): a control byte (C0, DEL, C1) or any other byte
// is refused here, never carried to the node and its log.
static std::string NotPrintableAscii(const std::string &value) {
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7e)
            return "'" + Printable(value) + "' holds a byte that is not printable ASCII";
    return "";
}

// An empty return accepts the value, as CLI11 expects, and other text is the error shown. Width
// and example are captured by value because the validator runs at parse time, after this call has
// returned.
CLI::Validator FitsField(size_t width, const std::string &example) {
    return CLI::Validator(
        [width, example](std::string &value) -> std::string {
            // The byte check goes first, so a value that is both unprintable and too long is
            // reported for its bytes. With width 8, eight bytes pass and nine are refused; an
            // empty value passes both checks.
            if (std::string why = NotPrintableAscii(value); !why.empty()) return why;
            if (value.size() <= width) return "";
            return "'" + Printable(value) + "' is " + std::to_string(value.size()) +
                   " bytes long; the field holds at most " + std::to_string(width) +
                   " (for example " + example + ")";
        },
        "");
}

// Makes the same two checks in the same order as the overload above, so a change to one belongs in
// both.
CLI::Validator FitsField(size_t width) {
    return CLI::Validator(
        [width](std::string &value) -> std::string {
            if (std::string why = NotPrintableAscii(value); !why.empty()) return why;
            if (value.size() <= width) return "";
            return "'" + Printable(value) + "' is " + std::to_string(value.size()) +
                   " bytes long; the field holds at most " + std::to_string(width);
        },
        "");
}

// The parse writes into value, so the variable must live until then. 255 passes and 256 is
// refused, so the result fits one byte.
CLI::Option *AddByteOption(CLI::App *cmd, const std::string &name, unsigned &value,
                           const std::string &help) {
    return cmd->add_option(name, value, help)->type_name("BYTE")->check(CLI::Range(0, 255));
}

// Only tests the text and leaves it as typed; DottedValue does the conversion later.
CLI::Validator Ipv4Address() {
    return CLI::Validator(
        [](std::string &value) -> std::string {
            if (ParseDotted(value)) return "";
            return "'" + Printable(value) +
                   "' is not a dotted IPv4 address; give four numbers 0-255, for example "
                   "10.1.200.37";
        },
        "");
}

CLI::Validator MaskValue() {
    return CLI::Validator(
        [](std::string &value) -> std::string {
            if (ParseDotted(value)) return "";
            if (std::optional<uint32_t> m = ParsePrefixMask(value)) {
                // CLI11 hands the validator the text it will store, so this assignment replaces
                // /24 with 255.255.255.0. DottedValue and WarnIfNonContiguous then need to
                // understand the dotted form only.
                value = FormatDotted(*m);
                return "";
            }
            return "'" + Printable(value) +
                   "' is not a mask; give it dotted or as a prefix length, for example "
                   "255.255.255.0 or /24";
        },
        "");
}

void WarnIfNonContiguous(const std::string &option, const std::string &mask) {
    std::optional<uint32_t> m = ParseDotted(mask);
    if (!m) return;
    // Host order puts the leftmost octet in the highest bits, which the arithmetic below relies
    // on.
    uint32_t host = ntohl(*m);
    if ((host | (host - 1)) == 0xFFFFFFFFu) return; // 1...10...0 (or 0)
    Warn(option + " " + mask +
         " is not contiguous (its 1 bits are not all on the left); the wildcards take the "
         "host bits wherever the mask has 0 bits");
}

void Describe(CLI::App *cmd, const std::string &details) {
    cmd->description(cmd->get_description() + "\n\n" + details);
}

// The name of the manual's section of cmd: its words below zephctl.
static std::string ManualSectionOf(const CLI::App *cmd) {
    std::string section;
    // The walk goes upwards, so each parent's name is put in front: "init" becomes "node init".
    // The top command has no parent and is left out; asked for itself, it yields an empty name.
    for (const CLI::App *c = cmd; c && c->get_parent(); c = c->get_parent())
        section = c->get_name() + (section.empty() ? "" : " " + section);
    return section;
}

// The section is found through the parents, so cmd must already be attached to its parent command.
void DescribeFromManual(CLI::App *cmd) {
    if (const char *text = ManualHelp(ManualSectionOf(cmd))) Describe(cmd, text);
}

std::string HelpFormatter::make_footer(const CLI::App *app) const {
    std::string footer = app->get_footer();
    // The top command gets its own footer alone, without the pointer to the help that it would
    // itself be showing.
    if (!app->get_parent()) return footer.empty() ? "" : footer + "\n";
    return (footer.empty() ? "" : footer + "\n\n") +
           "See 'zephctl help' for the exit statuses, and zephctl(1).\n";
}

std::string HelpFormatter::make_subcommand(const CLI::App *sub) const {
    std::string d = sub->get_description();
    std::stringstream out;
    // Without a newline, find returns npos and substr keeps the whole description.
    CLI::detail::format_help(out, sub->get_display_name(true), d.substr(0, d.find('\n')),
                             get_column_width());
    return out.str();
}

void AddJsonFlag(CLI::App *cmd, Context &ctx) {
    cmd->add_flag("--json", ctx.json, "Print one JSON object on stdout instead of text");
}

// Checks the length alone: eight bytes pass, nine do not, and bytes that FitsField would refuse
// are accepted here.
void AddKeyOption(CLI::App *cmd, std::string &key) {
    cmd->add_option(keyOption, key, keyHelp)
        ->envname("ZEPH_KEY")
        ->type_name("KEY")
        ->check(CLI::Validator(
            [](std::string &value) -> std::string {
                // The message must not repeat the key.
                return value.size() <= 8 ? "" : "the key holds at most 8 bytes";
            },
            ""));
}

uint32_t DottedValue(const std::string &text) {
    return ParseDotted(text).value_or(0);
}

} // namespace zephctl
