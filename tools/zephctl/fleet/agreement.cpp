// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The fleet's name agreement, from its hosts' reports.
#include "tools/zephctl/fleet/agreement.h"

#include <algorithm>
#include <map>
#include <set>

namespace zephctl {

namespace {

// Gives "" for a key that is absent, null or not a string. find on a value that is not an object
// returns end(), so an oddly shaped report yields empty text here instead of an exception.
std::string Text(const nlohmann::json &j, const char *key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// Folds A to Z by hand, so the result does not depend on the locale. The keys of byName and the
// lookups in it both go through here, which is what lets host names match without regard to case.
std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A dotted IPv4 address (four numbers 0-255), as a definition gives one.
bool IsDotted(const std::string &s) {
    int parts = 0, digits = 0, value = 0;
    // The loop runs one step past the last character, so that the end of the text closes the final
    // number as a dot closes the others. "10.1.2" ends with three parts and is refused; "10..1.2"
    // fails at the second dot, where digits is 0.
    for (size_t i = 0; i <= s.size(); i++) {
        if (i == s.size() || s[i] == '.') {
            if (digits == 0 || value > 255) return false;
            parts++;
            digits = value = 0;
        } else if (s[i] >= '0' && s[i] <= '9' && digits < 3) {
            value = value * 10 + (s[i] - '0');
            digits++;
        } else {
            return false;
        }
    }
    return parts == 4;
}

// The names a host answers to: the fleet's, its own, and the first label
// of each (ws017 for ws017.example.net).
std::set<std::string> NamesOf(const HostReport &h) {
    std::set<std::string> names;
    for (const std::string &n : {h.host, h.localHost}) {
        if (n.empty() || IsDotted(n)) continue;
        names.insert(Lower(n));
        names.insert(Lower(n.substr(0, n.find('.'))));
    }
    return names;
}

// "NETA.PL15" gives "NETA"; a name without a dot gives "", which CheckAgreement takes as no known
// network.
std::string NetworkOf(const std::string &fqName) {
    const size_t dot = fqName.find('.');
    return dot == std::string::npos ? "" : fqName.substr(0, dot);
}

// Without a dot the whole text is the name, so an unqualified partner name is still looked for
// among the local LUs.
std::string NamePart(const std::string &fqName) {
    const size_t dot = fqName.find('.');
    return dot == std::string::npos ? fqName : fqName.substr(dot + 1);
}

// Items LU1 and LU2 with prefix "NETA." give "NETA.LU1, NETA.LU2". The fallback text keeps the
// found column from being blank for a host with no LU.
std::string Joined(const std::vector<std::string> &items, const std::string &prefix) {
    std::string out;
    for (const std::string &i : items)
        out += (out.empty() ? "" : ", ") + prefix + i;
    return out.empty() ? "no local LU" : out;
}

// The map is keyed by the shared value, so collisions come out in the order of their values, and
// the hosts of each in input order.
void AddCollisions(const char *what, const std::map<std::string, std::vector<std::string>> &by,
                   std::vector<Collision> *out) {
    for (const auto &[value, hosts] : by)
        if (hosts.size() > 1) out->push_back({what, value, hosts});
}

} // namespace

// Each early return leaves reported false and puts the cause in why; CheckAgreement then lists the
// host as unreported rather than dropping it. The host and address are set first, so that partners
// naming it can still be resolved.
HostReport HostFromStatus(const std::string &host, const std::string &address,
                          const nlohmann::json &status) {
    HostReport h;
    h.host = host;
    h.address = address;
    if (!status.is_object()) {
        h.why = "no report";
        return h;
    }
    if (status.contains("error")) {
        const nlohmann::json &e = status["error"];
        h.why = e.is_object() ? Text(e, "message") : std::string("an error report");
        if (h.why.empty()) h.why = "an error report";
        return h;
    }
    if (!status.contains("local_lus") || !status["local_lus"].is_array()) {
        h.why = "not a node status report (it lists no local_lus)";
        return h;
    }
    h.reported = true;
    h.localHost = Text(status, "local_host");
    h.localAddress = Text(status, "local_address");
    h.fqcpName = Text(status, "fqcp_name");
    for (const nlohmann::json &lu : status["local_lus"])
        if (lu.is_object() && !Text(lu, "lu_name").empty())
            h.localLus.push_back(Text(lu, "lu_name"));
    auto partners = status.find("partner_lus");
    if (partners != status.end() && partners->is_array())
        for (const nlohmann::json &p : *partners) {
            if (!p.is_object() || Text(p, "fqplu_name").empty()) continue;
            PartnerRef r;
            r.name = Text(p, "fqplu_name");
            auto a = p.find("address");
            // An absent or null address means the node did not keep it, while an empty string
            // means the definition gave none. CheckAgreement words its reason by this flag.
            r.addressKnown = a != p.end() && a->is_string();
            if (r.addressKnown) r.address = a->get<std::string>();
            h.partners.push_back(r);
        }
    return h;
}

// Works in two passes. The first indexes the hosts by address and name and gathers what they
// derived; the second resolves each partner through those indexes. They must be complete before
// any lookup, because a partner may name a host that comes later in the list.
Agreement CheckAgreement(const std::vector<HostReport> &hosts) {
    Agreement g;
    g.hosts = hosts.size();
    // A partner's address finds its host by the host's own address and by
    // the fleet's (an inventory may give one the host does not use); a host
    // name, by the fleet's name, the host's own, or their first labels.
    std::map<std::string, std::vector<size_t>> byAddress, byName;
    std::map<std::string, std::vector<std::string>> addresses, localLus, controlPoints;
    for (size_t i = 0; i < hosts.size(); i++) {
        const HostReport &h = hosts[i];
        // A host that did not report is still of the fleet: the partners
        // that name it are not checked (it is named as unreported).
        std::set<std::string> own, names = NamesOf(h);
        // The set keeps a host from being indexed twice when its own address and the fleet's
        // address for it are the same.
        for (const std::string &a : {h.localAddress, h.address})
            if (IsDotted(a) && own.insert(a).second) byAddress[a].push_back(i);
        if (!h.address.empty() && !IsDotted(h.address)) names.insert(Lower(h.address));
        for (const std::string &n : names)
            byName[n].push_back(i);
        if (!h.reported) {
            g.unreported.push_back({h.host, h.why});
            continue;
        }
        g.reported++;
        if (h.localAddress.empty())
            g.unaddressed.push_back(
                {h.host, "'" + h.localHost +
                             "' resolves to no IPv4 address that is not loopback, so no name of "
                             "it can be filled (map it to its own address in /etc/hosts or DNS)"});
        else if (h.localAddress.rfind("127.", 0) == 0)
            g.unaddressed.push_back({h.host, "'" + h.localHost +
                                                 "' resolves to the loopback address " +
                                                 h.localAddress + ", which every host shares"});
        else
            addresses[h.localAddress].push_back(h.host);
        for (const std::string &lu : h.localLus)
            localLus[lu].push_back(h.host);
        if (!h.fqcpName.empty()) controlPoints[h.fqcpName].push_back(h.host);
    }
    AddCollisions("local address", addresses, &g.collisions);
    AddCollisions("local LU", localLus, &g.collisions);
    AddCollisions("control point", controlPoints, &g.collisions);

    for (const HostReport &h : hosts) {
        if (!h.reported) continue;
        for (const PartnerRef &p : h.partners) {
            // Counted before the partner is resolved, so the total includes those that end up
            // unknown.
            g.partnersChecked++;
            if (!p.addressKnown || p.address.empty()) {
                g.unknownPartners.push_back(
                    {h.host, p.name, p.address,
                     p.addressKnown ? "its definition gives no address"
                                    : "the node did not keep the address it was defined with"});
                continue;
            }
            const bool dotted = IsDotted(p.address);
            const auto &index = dotted ? byAddress : byName;
            auto it = index.find(dotted ? p.address : Lower(p.address));
            // A host name not found in full is tried again by its first label: ws017.other.net
            // still finds a host known as ws017.
            if (it == index.end() && !dotted)
                it = index.find(Lower(p.address.substr(0, p.address.find('.'))));
            if (it == index.end()) {
                g.unknownPartners.push_back({h.host, p.name, p.address,
                                             std::string(dotted ? "the address" : "the host name") +
                                                 " names no host of the fleet"});
                continue;
            }
            // Hosts on one address are a collision already; the partner
            // agrees with whichever of them holds its name.
            const std::string want = NamePart(p.name), net = NetworkOf(p.name);
            const HostReport *first = nullptr;
            bool agrees = false;
            for (size_t t : it->second) {
                const HostReport &target = hosts[t];
                if (!target.reported) {
                    agrees = true; // not known: the host is named as unreported
                    continue;
                }
                if (!first) first = &target;
                const bool holds = std::find(target.localLus.begin(), target.localLus.end(),
                                             want) != target.localLus.end();
                // A target that reported no control point name cannot contradict the network, so
                // the LU name alone decides.
                const bool sameNet = target.fqcpName.empty() || NetworkOf(target.fqcpName) == net;
                if (holds && sameNet) agrees = true;
            }
            // Past this point first is not null: an index entry holds at least one host, and an
            // unreported one would have set agrees.
            if (agrees) continue;
            Disagreement d;
            d.host = h.host;
            d.partnerHost = first->host;
            d.partnerLu = p.name;
            d.expected = p.name;
            const std::string targetNet = NetworkOf(first->fqcpName);
            d.found = Joined(first->localLus, (targetNet.empty() ? net : targetNet) + ".");
            // If first does hold the name, then only the network test can have failed, so its
            // control point name is not empty and can be quoted in the reason.
            const bool holds = std::find(first->localLus.begin(), first->localLus.end(), want) !=
                               first->localLus.end();
            if (!holds)
                d.reason = first->host + " holds no local LU " + want;
            else
                d.reason = first->host + "'s control point " + first->fqcpName + " is in network " +
                           targetNet + ", not " + net;
            g.disagreements.push_back(d);
        }
    }
    return g;
}

} // namespace zephctl
