// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's definition-verb codes by name, as the node itself names them
// through its view: they are the node's choice (APPCCFG.h), the library
// passes them on untouched, and zephctl keeps no table of them.
#include "tools/zephctl/report/node_codes.h"

#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

namespace {

ExitCode ExitFor(uint32_t kind) {
    switch (kind) {
    case NODE_CODE_OK:
        return ExitOk;
    case NODE_CODE_PARAMETER_CHECK:
        return ExitParameterCheck;
    default:
        return ExitFailure;
    }
}

} // namespace

bool FindNodeCode(uint16_t primaryRc, uint32_t secondaryRc, NodeCode *code) {
    NODE_CODE_TEXT text{};
    if (!NodeVerbCodeText(primaryRc, secondaryRc, &text) || !text.primary_name || !text.meaning)
        return false;
    *code = {primaryRc,         secondaryRc,
             text.primary_name, text.secondary_name ? text.secondary_name : "",
             text.meaning,      ExitFor(text.kind)};
    return true;
}

} // namespace zephctl
