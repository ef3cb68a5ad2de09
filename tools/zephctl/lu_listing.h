// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// lu_listing.h - the LU definitions of a stand-in node home as zephctl
// shows them (node status, lu list).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zephctl/node_view.h"

namespace zephctl {

// {"local_lus": [...], "partner_lus": [...]} entries.
nlohmann::ordered_json LocalLusJson(const std::vector<NODE_LOCAL_LU> &lus);
nlohmann::ordered_json PartnerLusJson(const std::vector<NODE_PARTNER_LU> &lus);

// The lists as text, a count line and one line per LU.
void PrintLusText(std::ostream &out, const NodeLus &lus);

} // namespace zephctl
