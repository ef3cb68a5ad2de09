// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl define-local-lu and define-partner-lu: DEFINE_LOCAL_LU_ZEPH and
// DEFINE_PARTNER_LU in its ZEPH form (the alternate aliases and the overlay
// behind the fixed part), an option for every input field, the node's own
// fields included. Each command is its words and a row per option.
#include "tools/zephctl/lu/define_flow.h"

namespace zephctl {

void AddDefineLocalLuCommand(CLI::App &app, Context &ctx) {
    using S = OptionShape;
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

void AddDefinePartnerLuCommand(CLI::App &app, Context &ctx) {
    using S = OptionShape;
    AddDefineCommand(
        app, ctx,
        {true,
         "define-partner-lu",
         "Define a partner LU at the node (DEFINE_PARTNER_LU)",
         "Issues DEFINE_PARTNER_LU in its ZEPH form. The library checks the fully qualified\n"
         "name and fills its '*' wildcards from the partner's address under --mask: the\n"
         "address of --partner-host when one is given, else --partner-ip. It defaults the alias\n"
         "to the LU name part, sets default_routing_preference to 1 and hands the block to the\n"
         "node, whose return codes are reported. The node's own fields are passed as given.",
         "Example:\n  zephctl define-partner-lu -n 'NETA.PL**' -m 255.255.0.0 "
         "--partner-ip 10.1.200.37\n  gives NETA.PL15, alias PL15.",
         {
             {"fqplu_name", "-n,--fqplu-name", S::Name,
              "Fully qualified partner LU name NETID.NAME, up to 17 bytes; the name part may "
              "hold '*' wildcards (not first)",
              "NAME", "NETA.PL**"},
             {"plu_alias", "-a,--plu-alias", S::Text,
              "Partner LU alias, up to 8 bytes; absent: the LU name part", "ALIAS", "PLALIAS1"},
             {"ip_address_mask", "-m,--mask", S::Mask,
              "Address mask for the wildcards, applied to the partner's address; dotted or as a "
              "prefix length (/16)",
              "MASK"},
             {"partner_hostname", "--partner-host", S::Text,
              "Partner's host name, up to 220 bytes, resolved when the name holds wildcards; "
              "takes precedence over --partner-ip",
              "HOST", "partner.example.org"},
             {"partner_ip_addr", "--partner-ip", S::Address,
              "Partner's IPv4 address, used when no host name is given; 0.0.0.0: none", "A.B.C.D"},
             {"alt_alias", "--alt-alias", S::List,
              "Alternate alias, up to 8 bytes; repeat for more (at most 255)", "ALIAS", "ALTALIAS"},
             {"plu_un_name", "--plu-un-name", S::Text, "Node's plu_un_name, up to 8 bytes", nullptr,
              "UNNAME01"},
             {"max_mc_ll_send_size", "--max-mc-ll-send-size", S::Number,
              "Node's max_mc_ll_send_size (0-4294967295)"},
             {"conv_security_ver", "--conv-security-ver", S::Byte,
              "Node's conv_security_ver byte (0-255)"},
             {"parallel_sess_supp", "--parallel-sess-supp", S::Byte,
              "Node's parallel_sess_supp byte (0-255)"},
             {"default_routing_preference", "--default-routing-preference", S::Byte,
              "default_routing_preference byte (0-255); the library always sends 1"},
         }});
}

} // namespace zephctl
