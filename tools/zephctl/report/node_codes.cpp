// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's definition-verb codes by name, from the one list of return
// codes (return_codes.def). They are the node's choice (APPCCFG.h); the
// library passes them on untouched.
#include "tools/zephctl/report/node_codes.h"

#include <vector>

#include "tools/code_table.h"

namespace zephctl {

namespace {

ExitCode ExitFor(CodeExit e) {
    switch (e) {
    case CodeExit::Ok:
        return ExitOk;
    case CodeExit::ParameterCheck:
        return ExitParameterCheck;
    default:
        return ExitFailure;
    }
}

} // namespace

const NodeCode *FindNodeCode(uint16_t primaryRc, uint32_t secondaryRc) {
    // Made once from the code table, in its order.
    static const std::vector<NodeCode> codes = [] {
        std::vector<NodeCode> v;
        for (const CodeRow &r : nodeCodeRows)
            v.push_back({r.primary, r.secondary, r.primaryName, r.secondaryName, r.meaning,
                         ExitFor(r.exit)});
        return v;
    }();
    for (const NodeCode &c : codes)
        if (c.primary == primaryRc && c.secondary == secondaryRc) return &c;
    return nullptr;
}

} // namespace zephctl
