// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// home_choice.h - the stand-in node home a command works on, chosen as
// zeph-node.service chooses it: --home, else DPATH, else DPATH of
// /etc/default/zeph, else /var/lib/zeph. The first of them that is set
// decides (a DPATH that names no home is not passed over for another
// node's); the choice becomes the process's DPATH, along which the library,
// the node seam and the node's programs find the home.
#pragma once

#include <string>
#include <vector>

#include "tools/zephctl/cli/context.h"
#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

// The service's settings file; ZEPH_DEFAULTS_FILE names another (tests).
inline constexpr char defaultsFile[] = "/etc/default/zeph";
inline constexpr char defaultsFileVariable[] = "ZEPH_DEFAULTS_FILE";
// The service's node home when nothing else names one.
inline constexpr char defaultNodeHome[] = "/var/lib/zeph";

// What chose the directories searched for the node home.
struct HomeSearch {
    std::string foundBy; // "option", "DPATH", "/etc/default/zeph" or "default"
    std::string dpath;   // the directories searched, as DPATH lists them
    std::string file;    // the settings file read; empty when none was needed
};

// The choice from its inputs: option the absolute --home directory (empty:
// not given), envDpath the process's DPATH (null: unset), fileText the
// settings file's text (null: missing or unreadable). An empty DPATH
// counts as unset, in the environment and in the file.
HomeSearch ChooseHomeSearch(const std::string &option, const char *envDpath,
                            const std::string &file, const std::string *fileText);

// Chooses the search for this process (from the environment and the
// settings file), remembers it and sets DPATH to it; false and why when
// DPATH cannot be set.
bool SetUpHomeSearch(const std::string &option, std::string *why);
const HomeSearch &CurrentHomeSearch();

// The non-empty entries of a ':'-separated list, as the library walks it.
std::vector<std::string> SplitPathList(const std::string &list);

// The places looked at, in order: the settings file when it was read, then
// the directories of the search up to the one holding QV.INI (all of them
// when none does).
std::vector<std::string> PlacesLookedAt(const HomeSearch &search);

// "no node home: ..." naming the places looked at and what chose them.
std::string NoHomeText(const HomeSearch &search);

// The node seam's meaning of rc, with NoHomeText for "no node home".
std::string HomeResultText(int rc);

// The home to work on; false, and why in *why, when there is none.
bool ResolveNodeHome(const Context &ctx, NodeHome *home, std::string *why);

} // namespace zephctl
