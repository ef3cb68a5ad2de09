// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// define_flow.h - the common course of the two LU definition commands:
// the verb through ZEPHAPI, "changed" told by the node's definition of the
// name looked up before it, or with --dry-run the completion and the node's
// own answer to the definition, without acting; and the one shape of the
// two commands, their options rows of the block's fields.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/vocabulary/field_options.h"

#include "tools/zephctl/lu/lu_compare.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/report/verb_report.h"

namespace zephctl {

// The definition a completed DEFINE_LOCAL_LU_ZEPH or DEFINE_PARTNER_LU
// block makes, as the node keeps it.
struct LuDefinition {
    bool partner = false;
    NODE_LOCAL_LU localLu{};
    NodePartnerLu partnerLu{};
    std::string Name() const;
    std::string Alias() const;
    std::string Describe() const; // "local LU LU02D (alias LU02D)"
};

// Completes the block in place as the verb would (the node not called)
// and returns the definition it makes; events (when given) receives the
// library's account of the completion.
LuDefinition CompleteDefinition(bool partner, std::vector<unsigned char> &block,
                                VerbEvents *events = nullptr);
// The definition of a completed block.
LuDefinition DefinitionOfBlock(bool partner, const std::vector<unsigned char> &block);

// The node's definition of def's name compared with def: *defined false
// when it holds none; a NODE_HOME_* code.
int CompareWithNode(const NodeHome &home, const LuDefinition &def, bool *defined,
                    std::vector<FieldDifference> *differences);

int RunDefineVerb(VerbCall &call, bool partner, bool json, bool dryRun);

// The empty block of the define verb, its opcode set, with room for
// numAltAliases alternate aliases (a partner's).
VerbCall DefineCall(bool partner, unsigned numAltAliases);

// What sets one define command apart from the other: its words and its
// options, in the order help shows them.
struct DefineCommand {
    bool partner = false;
    const char *name;    // "define-local-lu"
    const char *summary; // the one line of lists; the rest is the manual's
    const char *footer;
    std::vector<OptionRow> rows;
};

void AddDefineCommand(CLI::App &app, Context &ctx, const DefineCommand &c);

} // namespace zephctl
