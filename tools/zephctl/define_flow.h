// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// define_flow.h - the common course of the two LU definition commands:
// the verb through ZEPHAPI with the node's definitions read before and
// after ("changed"), or with --dry-run the completion alone and a look at
// whether the definition would change anything.
#pragma once

#include <functional>
#include <string>

#include "tools/zephctl/node_view.h"
#include "tools/zephctl/verb_report.h"

namespace zephctl {

struct DefineSteps {
    // Completes the block as the verb would, without calling the node.
    // Returns the library's account of the completion.
    std::function<VerbEvents(unsigned char *block)> complete;
    // Whether the completed block would change the node's definitions.
    std::function<bool(const NodeLus &now, const unsigned char *block)> wouldChange;
    // "LU02D (alias LU02D)": the definition a completed block makes.
    std::function<std::string(const unsigned char *block)> describe;
    // When given, adds to the report of the issued verb (not of a dry run):
    // keys of the JSON object (json given), or lines on stdout (json null).
    std::function<void(const std::vector<unsigned char> &block, nlohmann::ordered_json *json)>
        addToReport;
};

int RunDefineVerb(VerbCall &call, bool json, bool dryRun, const DefineSteps &steps);

} // namespace zephctl
