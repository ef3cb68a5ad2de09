// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// lu_listing.h - the LU definitions of a stand-in node home as zephctl
// shows them (node status, lu list).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

// One entry of {"local_lus": [...], "partner_lus": [...]}.
nlohmann::ordered_json LocalLuJson(const NODE_LOCAL_LU &lu);
nlohmann::ordered_json PartnerLuJson(const NodePartnerLu &lu);

// head's keys, then "local_lus" and "partner_lus", printed as PrintJson
// prints one object, an LU at a time.
void PrintLusJson(std::ostream &out, const nlohmann::ordered_json &head, const NodeLus &lus);

// The lists as text, a count line and one line per LU.
void PrintLusText(std::ostream &out, const NodeLus &lus);

} // namespace zephctl
