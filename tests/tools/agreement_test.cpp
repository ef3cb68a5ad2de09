// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The fleet's name agreement over small fleets: a fleet that agrees, and
// one fault planted at a time, each named as what it is and nothing else.
#include <gtest/gtest.h>

#include "tools/zephctl/fleet/agreement.h"

namespace {

using zephctl::Agreement;
using zephctl::CheckAgreement;
using zephctl::HostFromStatus;
using zephctl::HostReport;

// A host's node status, as zephctl --json node status gives it.
nlohmann::json Status(const std::string &host, const std::string &address, const std::string &cp,
                      std::vector<std::string> locals,
                      std::vector<std::pair<std::string, std::string>> partners) {
    // The object's keys are filled from the arguments and the two lists start as empty arrays, so
    // a host given no local or partner LUs still carries both keys with array values.
    nlohmann::json j = {{"local_host", host},
                        {"local_address", address},
                        {"fqcp_name", cp},
                        {"local_lus", nlohmann::json::array()},
                        {"partner_lus", nlohmann::json::array()}};
    // The inner braces make each entry an object of one key, so "LU002" becomes {"lu_name":
    // "LU002"} rather than a bare string.
    for (const std::string &l : locals)
        j["local_lus"].push_back({{"lu_name", l}});
    for (const auto &[name, where] : partners)
        j["partner_lus"].push_back({{"fqplu_name", name}, {"address", where}});
    return j;
}

// Three hosts of one template (LU*** under /24), partners given by address
// and by host name.
std::vector<HostReport> Fleet() {
    return {
        HostFromStatus("ws1", "10.0.0.2",
                       Status("ws1", "10.0.0.2", "NETA.CP002", {"LU002"},
                              {{"NETA.LU003", "10.0.0.3"}, {"NETA.LU004", "ws3.example.net"}})),
        HostFromStatus("ws2", "10.0.0.3",
                       Status("ws2", "10.0.0.3", "NETA.CP003", {"LU003"},
                              {{"NETA.LU002", "10.0.0.2"}, {"NETA.LU004", "WS3"}})),
        HostFromStatus("ws3", "10.0.0.4",
                       Status("ws3.example.net", "10.0.0.4", "NETA.CP004", {"LU004"},
                              {{"NETA.LU002", "ws1"}, {"NETA.LU003", "10.0.0.3"}})),
    };
}

// What a check found, in a few words a finding, to compare whole.
std::vector<std::string> Findings(const Agreement &g) {
    // The kinds go out in a fixed order: disagreements, unknown partners, collisions, unaddressed,
    // unreported. The lists are compared as vectors, so a case that expects several kinds must
    // give them in this order.
    std::vector<std::string> out;
    for (const auto &d : g.disagreements)
        out.push_back("disagrees " + d.host + "->" + d.partnerHost + " " + d.expected + " found " +
                      d.found);
    // An empty address leaves the text ending in "at " with its trailing blank, which the expected
    // string must repeat.
    for (const auto &p : g.unknownPartners)
        out.push_back("unknown " + p.host + " " + p.partnerLu + " at " + p.address);
    for (const auto &c : g.collisions) {
        std::string hosts;
        // Each host brings its own leading blank, which gives ": ws2 ws3" after the colon below.
        for (const std::string &h : c.hosts)
            hosts += " " + h;
        out.push_back("collides " + c.what + " " + c.value + ":" + hosts);
    }
    for (const auto &h : g.unaddressed)
        out.push_back("unaddressed " + h.host);
    for (const auto &h : g.unreported)
        out.push_back("unreported " + h.host);
    return out;
}

TEST(Agreement, AFleetOfOneTemplateAgrees) {
    const Agreement g = CheckAgreement(Fleet());
    EXPECT_TRUE(g.Agreed()) << testing::PrintToString(Findings(g));
    EXPECT_EQ(g.hosts, 3u);
    EXPECT_EQ(g.reported, 3u);
    // Three hosts with two partners each make six; a smaller count would mean that a partner was
    // passed over rather than found to agree.
    EXPECT_EQ(g.partnersChecked, 6u);
}

// Comparing the whole list catches a finding too many as well as a missing one.
TEST(Agreement, EachPlantedFaultIsNamed) {
    struct Case {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing; each
        // changes the fleet it is handed in place.
        void (*plant)(std::vector<HostReport> *);
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a host of another template",
         [](std::vector<HostReport> *f) { (*f)[1].localLus = {"LX003"}; },
         {"disagrees ws1->ws2 NETA.LU003 found NETA.LX003",
          "disagrees ws3->ws2 NETA.LU003 found NETA.LX003"}},
        {"a host in another network",
         [](std::vector<HostReport> *f) { (*f)[2].fqcpName = "NETB.CP004"; },
         {"disagrees ws1->ws3 NETA.LU004 found NETB.LU004",
          "disagrees ws2->ws3 NETA.LU004 found NETB.LU004"}},
        {"a stale partner address",
         [](std::vector<HostReport> *f) { (*f)[0].partners[0].address = "10.0.0.99"; },
         {"unknown ws1 NETA.LU003 at 10.0.0.99"}},
        {"a partner host name the fleet does not have",
         [](std::vector<HostReport> *f) { (*f)[1].partners[1].address = "ws9"; },
         {"unknown ws2 NETA.LU004 at ws9"}},
        {"a partner whose address the node did not keep",
         [](std::vector<HostReport> *f) {
             (*f)[0].partners[0] = {"NETA.LU003", "", false};
         },
         {"unknown ws1 NETA.LU003 at "}},
        // Its names were filled before: the others still find it by the
        // fleet's address, and it is named for what it would fill now.
        {"a host mapped to loopback alone",
         [](std::vector<HostReport> *f) { (*f)[1].localAddress = ""; },
         {"unaddressed ws2"}},
        {"a host that reports a loopback address",
         [](std::vector<HostReport> *f) { (*f)[1].localAddress = "127.0.1.1"; },
         {"unaddressed ws2"}},
        {"two hosts on one address",
         [](std::vector<HostReport> *f) {
             (*f)[2].localAddress = "10.0.0.3";
             (*f)[2].localLus = {"LU003"};
             (*f)[2].fqcpName = "NETA.CP003";
         },
         {"disagrees ws1->ws3 NETA.LU004 found NETA.LU003",
          "disagrees ws2->ws3 NETA.LU004 found NETA.LU003",
          "collides local address 10.0.0.3: ws2 ws3", "collides local LU LU003: ws2 ws3",
          "collides control point NETA.CP003: ws2 ws3"}},
        {"a host that did not report",
         [](std::vector<HostReport> *f) { (*f)[2] = HostFromStatus("ws3", "10.0.0.4", nullptr); },
         {"unreported ws3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fleet for each case keeps one planted fault from showing up in the next.
        std::vector<HostReport> fleet = Fleet();
        c.plant(&fleet);
        const Agreement g = CheckAgreement(fleet);
        // This holds for unaddressed and unreported hosts too: a fleet with no name in dispute
        // still has not agreed if one of its hosts could not be judged.
        EXPECT_FALSE(g.Agreed());
        EXPECT_EQ(Findings(g), c.want);
    }
}

TEST(Agreement, ReportsThatAreNoStatusDidNotReport) {
    const struct {
        const char *name;
        nlohmann::json report;
        // Looked for as a part of the reason, so the wording around it may change.
        const char *why;
    } cases[] = {
        {"null", nullptr, "no report"},
        {"zephctl's error",
         {{"error", {{"message", "no node home"}, {"exit_status", 4}}}},
         "no node home"},
        {"another command's report", {{"changed", false}}, "not a node status report"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The reason must come through from the report: for the error object it is the text under
        // error.message, "no node home", not a general complaint about the format.
        const HostReport h = HostFromStatus("ws1", "", c.report);
        EXPECT_FALSE(h.reported);
        EXPECT_NE(h.why.find(c.why), std::string::npos) << h.why;
    }
}

} // namespace
