// verb_options.h - option helpers shared by the verb commands: values that
// must fit their block field, dotted IPv4 values, the key, --json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/zephctl/context.h"

namespace zephctl {

// Refuses a value longer than a field of width bytes (no silent cut).
CLI::Validator FitsField(size_t width);
// Refuses anything but four dotted decimal octets.
CLI::Validator DottedIpv4();

// Adds the details to a command's one-line description; lists of commands
// show the first line only (HelpFormatter).
void Describe(CLI::App *cmd, const std::string &details);

// Shows only the first line of each subcommand's description in lists.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_subcommand(const CLI::App *sub) const override;
};

// Adds --json to a command.
void AddJsonFlag(CLI::App *cmd, Context &ctx);
// Adds --key, the 8-byte key of the common header. It may also come from
// the environment variable ZEPH_KEY, so that it need not stand on a command
// line that other users can see; zephctl never prints it.
void AddKeyOption(CLI::App *cmd, std::string &key);

// A dotted value already checked by DottedIpv4, in network byte order.
uint32_t DottedValue(const std::string &text);

} // namespace zephctl
