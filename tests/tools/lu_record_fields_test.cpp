// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's LU records, listed and compared from one list of fields: a
// change to any one field is one difference under the name the listing
// gives that field, and nothing else differs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/zephctl/lu/lu_compare.h"
#include "tools/zephctl/lu/lu_listing.h"

using namespace zephctl;

namespace {

NODE_LOCAL_LU Local() {
    NODE_LOCAL_LU lu;
    memset(&lu, 0, sizeof lu);
    strcpy(lu.lu_name, "LU1");
    strcpy(lu.lu_alias, "A1");
    memcpy(lu.host_link_name, "LINK    ", 8);
    return lu;
}

NodePartnerLu Partner() {
    NodePartnerLu lu;
    strcpy(lu.fqplu_name, "NETA.P1");
    strcpy(lu.plu_alias, "P1");
    lu.default_routing_preference = 1;
    lu.alt_aliases = {"X1", "X2"};
    lu.address = "10.1.2.3";
    lu.address_known = 1;
    return lu;
}

// The keys whose values differ between two listings of one kind.
std::vector<std::string> ChangedKeys(const nlohmann::ordered_json &a,
                                     const nlohmann::ordered_json &b) {
    std::vector<std::string> keys;
    for (const auto &[k, v] : a.items())
        if (!b.contains(k) || b[k] != v) keys.push_back(k);
    return keys;
}

std::vector<std::string> Named(const std::vector<FieldDifference> &d) {
    std::vector<std::string> names;
    for (const FieldDifference &x : d)
        names.push_back(x.field);
    return names;
}

// Each change of the table, made alone to base: one difference, under the
// name of the one listed key whose value it changes; and the table covers
// every listed key.
template <typename Record, typename ToJson>
void ExpectOneDifferenceEach(
    const Record &base, ToJson toJson,
    const std::vector<std::pair<const char *, std::function<void(Record &)>>> &changes) {
    EXPECT_TRUE(LuDifferences(base, base).empty());
    EXPECT_EQ(toJson(base).size(), changes.size()) << "a listed field this table misses";
    for (const auto &[field, change] : changes) {
        SCOPED_TRACE(field);
        Record other = base;
        change(other);
        EXPECT_EQ(Named(LuDifferences(base, other)), std::vector<std::string>{field});
        EXPECT_EQ(ChangedKeys(toJson(base), toJson(other)), std::vector<std::string>{field});
    }
}

TEST(LuRecordFields, EachLocalFieldIsOneDifferenceUnderItsListedName) {
    const std::vector<std::pair<const char *, std::function<void(NODE_LOCAL_LU &)>>> changes = {
        {"lu_name", [](NODE_LOCAL_LU &l) { strcpy(l.lu_name, "LU2"); }},
        {"lu_alias", [](NODE_LOCAL_LU &l) { strcpy(l.lu_alias, "A2"); }},
        {"nau_address", [](NODE_LOCAL_LU &l) { l.nau_address = 7; }},
        {"external_support", [](NODE_LOCAL_LU &l) { l.external_support = 1; }},
        {"host_link_name", [](NODE_LOCAL_LU &l) { memcpy(l.host_link_name, "LINK2   ", 8); }},
        {"lu_model_name", [](NODE_LOCAL_LU &l) { memcpy(l.lu_model_name, "MODEL", 5); }},
        {"register_to_dns", [](NODE_LOCAL_LU &l) { l.register_to_dns = 1; }},
    };
    ExpectOneDifferenceEach(Local(), LocalLuJson, changes);
}

TEST(LuRecordFields, EachPartnerFieldIsOneDifferenceUnderItsListedName) {
    const std::vector<std::pair<const char *, std::function<void(NodePartnerLu &)>>> changes = {
        {"fqplu_name", [](NodePartnerLu &p) { strcpy(p.fqplu_name, "NETA.P2"); }},
        {"plu_alias", [](NodePartnerLu &p) { strcpy(p.plu_alias, "P2"); }},
        {"default_routing_preference", [](NodePartnerLu &p) { p.default_routing_preference = 0; }},
        {"alt_aliases",
         [](NodePartnerLu &p) {
             p.alt_aliases = {"X2", "X1"};
         }},
        {"address", [](NodePartnerLu &p) { p.address = "partner.example"; }},
    };
    ExpectOneDifferenceEach(Partner(), PartnerLuJson, changes);
}

// Edges of the comparison that the listing does not show alike.
TEST(LuRecordFields, PaddingCountsAndAnAddressNotKeptIsNoDifference) {
    NODE_LOCAL_LU blanks = Local(), nuls = Local();
    memcpy(nuls.host_link_name, "LINK\0\0\0\0", 8);
    EXPECT_EQ(Named(LuDifferences(blanks, nuls)), std::vector<std::string>{"host_link_name"})
        << "the node keeps the bytes as given";
    NODE_LOCAL_LU empty = Local(), blank = Local();
    memset(empty.lu_model_name, 0, sizeof empty.lu_model_name);
    memset(blank.lu_model_name, ' ', sizeof blank.lu_model_name);
    EXPECT_TRUE(LuDifferences(empty, blank).empty()) << "a blank field is an empty one";

    NodePartnerLu kept = Partner(), notKept = Partner();
    notKept.address.clear();
    notKept.address_known = 0;
    EXPECT_TRUE(LuDifferences(kept, notKept).empty());
    EXPECT_TRUE(LuDifferences(notKept, kept).empty());
    EXPECT_TRUE(PartnerLuJson(notKept)["address"].is_null());
}

} // namespace
