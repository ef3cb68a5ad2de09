// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_reports.h - the reports of zephctl node init, check, status and
// reset: a record each, with its JSON and its text (report.h).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/zephctl/admin/drift.h"
#include "tools/zephctl/admin/node_check.h"
#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

// node init: the home made or completed, and the shell lines that use it.
struct InitReport {
    NODE_STATUS status{};
    std::string programDir; // the node's programs; "" when not found
    std::string dpathLine, pathLine;
    std::string dir; // as given, for the eval line
    bool existing = false;
    std::vector<std::string> created;
    void Json(std::ostream &out) const;
    void Text(std::ostream &out) const;
};

// node check: each check in order.
struct CheckReport {
    std::vector<NodeCheck> checks;
    size_t Failed() const;
    void Json(std::ostream &out) const;
    void Text(std::ostream &out) const;
};

// The control point and suffix of the configuration the node runs, as the
// library's reader takes them from its response file; found is false when
// the node runs none or its file cannot be read (why says so).
struct RunningNames {
    bool found = false;
    std::string why;
    std::string fqcpName, cpAlias, suffix;
};

// The address the library fills the local wildcards from (the local host's
// first IPv4 address that is not loopback), with the host name; "" for the
// address when there is none.
struct LocalAddress {
    std::string host, address;
};

// node status: the node's state, its configurations and LUs.
struct StatusReport {
    NODE_STATUS status{};
    std::string configDir, configDirWhy; // why there is none
    RunningNames running;
    LocalAddress local;
    DriftRecord drift; // what the last drift check found
    NodeLus lus;
    void Json(std::ostream &out) const;
    void Text(std::ostream &out) const;
};

// node reset, done or (dryRun) told: what it erases.
struct ResetReport {
    std::string home;
    bool dryRun = false;
    std::string what; // "stop the node (...) and erase ..."
    NODE_STATUS status{};
    size_t locals = 0, partners = 0;
    void Json(std::ostream &out) const;
    void Text(std::ostream &out) const;
};

// node home: where the home is, how it was found, where it was looked for.
struct HomeReport {
    bool found = false;
    std::string home, foundBy, foundByText, why;
    std::vector<std::string> lookedAt, directories;
    void Json(std::ostream &out) const;
    void Text(std::ostream &out) const;
};

// "stopped", "starting", "active" (else "unknown").
const char *PhaseName(uint32_t phase);

} // namespace zephctl
