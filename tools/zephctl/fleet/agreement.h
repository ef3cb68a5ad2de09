// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// agreement.h - whether the names of a fleet agree: each host's partner LU
// for another host of the fleet must be the local LU that host derived
// for itself (and lie in its control point's network), no two hosts may
// derive one name, and every host must have reported. Read from the
// hosts' node status reports alone, so that it runs anywhere.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zephctl {

struct PartnerRef {
    std::string name;    // NETID.NAME
    std::string address; // as the definition gave it: a host name or a dotted address
    bool addressKnown = false;
};

// One host of the fleet, from its "zephctl --json node status" report.
struct HostReport {
    std::string host;    // the fleet's name for it (inventory name, file name)
    std::string address; // the fleet's address for it (inventory), "" when not given
    bool reported = false;
    std::string why; // when not reported: why
    std::string localHost, localAddress, fqcpName;
    std::vector<std::string> localLus;
    std::vector<PartnerRef> partners;
};

// host and address as the fleet names the host; status its report, or
// null (or an error report) when it gave none.
HostReport HostFromStatus(const std::string &host, const std::string &address,
                          const nlohmann::json &status);

struct Disagreement {
    std::string host, partnerHost, partnerLu;
    std::string expected; // what the host holds for its partner
    std::string found;    // what the partner calls itself
    std::string reason;
};
struct UnknownPartner {
    std::string host, partnerLu, address, reason;
};
struct Collision {
    std::string what; // "local address", "local LU", "control point"
    std::string value;
    std::vector<std::string> hosts;
};
struct HostProblem {
    std::string host, reason;
};

struct Agreement {
    size_t hosts = 0, reported = 0, partnersChecked = 0;
    std::vector<Disagreement> disagreements;
    std::vector<UnknownPartner> unknownPartners;
    std::vector<Collision> collisions;
    std::vector<HostProblem> unaddressed; // no address of its own to fill names from
    std::vector<HostProblem> unreported;
    bool Agreed() const {
        return disagreements.empty() && unknownPartners.empty() && collisions.empty() &&
               unaddressed.empty() && unreported.empty();
    }
};

Agreement CheckAgreement(const std::vector<HostReport> &hosts);

} // namespace zephctl
