// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// verb_options.h - option helpers shared by the verb commands: values that
// must fit their block field, dotted IPv4 values, the key, --json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/zephctl/cli/context.h"

namespace zephctl {

// Refuses a value longer than a field of width bytes (no silent cut); the
// message shows example, a value of that kind that fits.
CLI::Validator FitsField(size_t width, const std::string &example);
// The same without an example (the message says only how long it may be).
CLI::Validator FitsField(size_t width);
// An IPv4 address: four dotted decimal octets.
CLI::Validator Ipv4Address();
// The option of a one-byte field of a block: 0 to 255, shown as BYTE.
CLI::Option *AddByteOption(CLI::App *cmd, const std::string &name, unsigned &value,
                           const std::string &help);
// A mask: dotted (255.255.255.0) or a prefix length (/24), which it turns
// into the dotted form.
CLI::Validator MaskValue();

// Warns on stderr when the dotted mask's 1 bits are not all on the left:
// allowed, but seldom meant.
void WarnIfNonContiguous(const std::string &option, const std::string &mask);

// Adds the details to a command's one-line description; lists of commands
// show the first line only (HelpFormatter).
void Describe(CLI::App *cmd, const std::string &details);

// Adds, as its details, the first paragraph of the command's section of
// the manual page (cli/manual_help.h): "node init" for the init command
// of node. A command the page does not describe keeps its one line.
void DescribeFromManual(CLI::App *cmd);

// Shows only the first line of each subcommand's description in lists.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_subcommand(const CLI::App *sub) const override;
    // A command's own footer, then where the exit statuses are: the table
    // stands once, in zephctl's own help.
    std::string make_footer(const CLI::App *app) const override;
};

// Adds --json to a command's own help; it is a global option (main.cpp).
void AddJsonFlag(CLI::App *cmd, Context &ctx);
// Adds --key, the 8-byte key of the common header. It may also come from
// the environment variable ZEPH_KEY, so that it need not stand on a command
// line that other users can see; zephctl never prints it.
void AddKeyOption(CLI::App *cmd, std::string &key);
inline constexpr const char *keyOption = "--key";
inline constexpr const char *keyHelp =
    "Key of the verb block (up to 8 bytes, passed to the node as given; never printed)";

// A dotted value already checked by Ipv4Address, in network byte order.
uint32_t DottedValue(const std::string &text);

} // namespace zephctl
