// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Texts for the node-home routines' results.
#include "standin/node_home.h"

// Maps a NODE_HOME_* code to a fixed English text through one switch, returning a string literal
// that the caller neither frees nor changes.
const char *DescribeNodeHomeResult(int rc) {
    switch (rc) {
    case NODE_HOME_OK:
        return "ok";
    case NODE_HOME_NOT_FOUND:
        return "no node home (no QV.INI there or along DPATH)";
    case NODE_HOME_BAD_ARGUMENT:
        return "a directory or name the node cannot use";
    case NODE_HOME_IO_ERROR:
        return "a node file could not be created, read or written";
    case NODE_HOME_CORRUPT:
        return "a node state file is not in the node's format";
    case NODE_HOME_BUSY:
        return "the node's state stayed locked by another process";
    case NODE_HOME_STOP_FAILED:
        return "the node process did not end";
    case NODE_HOME_ALIAS_IN_USE:
        return "the alias is defined for another name";
    case NODE_HOME_NAME_DEFINED:
        return "the name is defined with another alias";
    case NODE_HOME_ALT_ALIAS_IS_ALIAS:
        return "an alternate alias is the LU's own alias";
    case NODE_HOME_ALT_ALIAS_IN_USE:
        return "an alternate alias is an alias of another partner LU";
    case NODE_HOME_NO_VIEW:
        return "the node offers no view of its state";
    // Stands for a whole transaction; the code of the single refused step says which rule it
    // broke, and Commit logs that one instead.
    case NODE_HOME_REFUSED:
        return "the node refused a step, so none was made";
    case NODE_HOME_LAYOUT:
        return "the node's view is of another layout than the tool's";
    // Even a code without a case gets a text and never null, so callers can pass the result
    // straight to a "%s". A code added without a case here reads as unknown.
    default:
        return "unknown result";
    }
}
