// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl define-partner-lu: DEFINE_PARTNER_LU in its ZEPH form, with the
// alternate aliases and the overlay behind the fixed part.
#include "api/ZEPHAPI.h"
#include "tools/zephctl/define_flow.h"

namespace zephctl {

// Registers define-partner-lu through the same table-driven AddDefineCommand as the local LU
// command. The rows mix fields of the verb's fixed part, such as fqplu_name, with fields of the
// overlay behind it, such as ip_address_mask, partner_hostname and partner_ip_addr. A row names
// only the field, not the part that holds it.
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
