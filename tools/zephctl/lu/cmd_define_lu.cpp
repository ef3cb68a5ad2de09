// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl define-local-lu and define-partner-lu: DEFINE_LOCAL_LU_ZEPH and
// DEFINE_PARTNER_LU in its ZEPH form (the alternate aliases and the overlay
// behind the fixed part), an option for every input field, the node's own
// fields included. Each command is its words; its options are the rows of
// its block (block_words.cpp).
#include "tools/zephctl/lu/define_flow.h"
#include "tools/zephctl/vocabulary/block_words.h"

namespace zephctl {

void AddDefineLocalLuCommand(CLI::App &app, Context &ctx) {
    AddDefineCommand(app, ctx,
                     {false, "define-local-lu",
                      "Define a local LU at the node (DEFINE_LOCAL_LU_ZEPH)",
                      "Example:\n  zephctl define-local-lu -n 'LU***' -m 255.255.255.0\n"
                      "  gives LU02D, alias LU02D, on the host 192.168.5.77.",
                      LocalLuWords().rows});
}

void AddDefinePartnerLuCommand(CLI::App &app, Context &ctx) {
    AddDefineCommand(app, ctx,
                     {true, "define-partner-lu",
                      "Define a partner LU at the node (DEFINE_PARTNER_LU)",
                      "Example:\n  zephctl define-partner-lu -n 'NETA.PL**' -m 255.255.0.0 "
                      "--partner-ip 10.1.200.37\n  gives NETA.PL15, alias PL15.",
                      PartnerLuWords().rows});
}

} // namespace zephctl
