// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl define-local-lu: DEFINE_LOCAL_LU_ZEPH with an option for every
// input field, the node's own fields included.
#include "api/ZEPHAPI.h"
#include "tools/zephctl/define_flow.h"

namespace zephctl {

// Registers define-local-lu by handing AddDefineCommand a table, so this file holds no parsing or
// verb code of its own. Each row ties a field of the verb's block to its option, and the shape in
// the row says what kind of value the option takes.
void AddDefineLocalLuCommand(CLI::App &app, Context &ctx) {
    using S = OptionShape;
    // The leading flag is false here and true for define-partner-lu. Rows are positional, so a
    // nullptr keeps the place of an absent value name when a sample follows it, and trailing
    // entries may be left out. In the example the mask leaves 77 of the address, which is 2 times
    // 32 plus 13, or 02D as three base-32 digits.
    AddDefineCommand(
        app, ctx,
        {false,
         "define-local-lu",
         "Define a local LU at the node (DEFINE_LOCAL_LU_ZEPH)",
         "Issues DEFINE_LOCAL_LU_ZEPH. The library checks the LU name, fills its '*' wildcards\n"
         "from the local host's address under --mask, defaults the alias to the name and hands\n"
         "the block to the node, whose return codes are reported. The node's own fields are\n"
         "passed as given.",
         "Example:\n  zephctl define-local-lu -n 'LU***' -m 255.255.255.0\n"
         "  gives LU02D, alias LU02D, on the host 192.168.5.77.",
         {
             {"lu_name", "-n,--lu-name", S::Name,
              "LU name, up to 8 bytes; may hold '*' wildcards (not first)", "NAME", "LU***"},
             {"lu_alias", "-a,--lu-alias", S::Text, "LU alias, up to 8 bytes; absent: the LU name",
              "ALIAS", "LUALIAS1"},
             {"ip_address_mask", "-m,--mask", S::Mask,
              "Address mask for the wildcards, dotted or as a prefix length (/24)", "MASK"},
             {"nau_address", "--nau-address", S::Byte, "Node's nau_address byte (0-255)"},
             {"external_support", "--external-support", S::Byte,
              "Node's external_support byte (0-255)"},
             {"host_link_name", "--host-link-name", S::Text, "Node's host_link_name, up to 8 bytes",
              nullptr, "HOSTLINK"},
             {"lu_model_name", "--lu-model-name", S::Text, "Node's lu_model_name, up to 7 bytes",
              nullptr, "MODEL01"},
             {"register_to_dns", "--register-to-dns", S::Byte,
              "Node's register_to_dns byte (0-255)"},
         }});
}

} // namespace zephctl
