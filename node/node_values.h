// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// node_values.h - the node seam's records as C++ values, for the code on
// either side of it (a tool, the stand-in node): a partner LU and a step
// that own their aliases and address, and the C records made over them
// for a call. Nothing here crosses the seam; each side compiles its own.
#pragma once

#include <string>
#include <vector>

#include "node/node_queries.h"

// A partner LU definition (NODE_PARTNER_LU) that owns what it holds.
struct NodePartnerLu {
    char fqplu_name[18] = {};
    char plu_alias[9] = {};
    uint8_t default_routing_preference = 0;
    uint8_t address_known = 0;
    std::vector<std::string> alt_aliases;
    std::string address;
};

// A step of a trial or a transaction (NODE_LU_STEP) as a value.
struct NodeLuStep {
    int action = 0;
    NODE_LOCAL_LU local{};
    NodePartnerLu partner;
};

// The value of a record handed out through the seam.
inline NodePartnerLu PartnerLuValue(const NODE_PARTNER_LU &r) {
    NodePartnerLu lu;
    static_assert(sizeof lu.fqplu_name == sizeof r.fqplu_name &&
                  sizeof lu.plu_alias == sizeof r.plu_alias);
    for (size_t i = 0; i + 1 < sizeof lu.fqplu_name && r.fqplu_name[i]; i++)
        lu.fqplu_name[i] = r.fqplu_name[i];
    for (size_t i = 0; i + 1 < sizeof lu.plu_alias && r.plu_alias[i]; i++)
        lu.plu_alias[i] = r.plu_alias[i];
    lu.default_routing_preference = r.default_routing_preference;
    lu.address_known = r.address_known;
    const uint32_t n = r.alt_aliases ? r.alt_alias_count : 0;
    lu.alt_aliases.reserve(n);
    for (uint32_t i = 0; i < n; i++)
        lu.alt_aliases.emplace_back(r.alt_aliases[i] ? r.alt_aliases[i] : "");
    if (r.address) lu.address = r.address;
    return lu;
}

// Records over values, valid while the values live and are not changed:
// what a call through the seam is handed.
class LuRecords {
  public:
    // One partner LU.
    explicit LuRecords(const NodePartnerLu &lu) {
        aliases_.reserve(lu.alt_aliases.size());
        partner_ = Over(lu);
    }
    // Steps, one record each, in order.
    explicit LuRecords(const std::vector<NodeLuStep> &steps) {
        size_t aliases = 0;
        for (const NodeLuStep &s : steps)
            aliases += s.partner.alt_aliases.size();
        aliases_.reserve(aliases); // never moved: the records point into it
        steps_.reserve(steps.size());
        for (const NodeLuStep &s : steps) {
            NODE_LU_STEP r{};
            r.action = s.action;
            r.local = s.local;
            r.partner = Over(s.partner);
            steps_.push_back(r);
        }
    }
    LuRecords(const LuRecords &) = delete;
    LuRecords &operator=(const LuRecords &) = delete;
    const NODE_PARTNER_LU &Partner() const { return partner_; }
    const NODE_LU_STEP *Steps() const { return steps_.data(); }
    size_t Count() const { return steps_.size(); }

  private:
    NODE_PARTNER_LU Over(const NodePartnerLu &lu) {
        NODE_PARTNER_LU r{};
        static_assert(sizeof lu.fqplu_name == sizeof r.fqplu_name &&
                      sizeof lu.plu_alias == sizeof r.plu_alias);
        for (size_t i = 0; i < sizeof r.fqplu_name; i++)
            r.fqplu_name[i] = lu.fqplu_name[i];
        for (size_t i = 0; i < sizeof r.plu_alias; i++)
            r.plu_alias[i] = lu.plu_alias[i];
        r.fqplu_name[sizeof r.fqplu_name - 1] = r.plu_alias[sizeof r.plu_alias - 1] = '\0';
        r.default_routing_preference = lu.default_routing_preference;
        r.address_known = lu.address_known;
        r.alt_alias_count = (uint32_t)lu.alt_aliases.size();
        r.alt_aliases = aliases_.data() + aliases_.size();
        for (const std::string &a : lu.alt_aliases)
            aliases_.push_back(a.c_str());
        r.address = lu.address.c_str();
        return r;
    }

    std::vector<const char *> aliases_;
    std::vector<NODE_LU_STEP> steps_;
    NODE_PARTNER_LU partner_{};
};
