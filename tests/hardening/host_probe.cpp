// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// One test host of the many-hosts test: defines its local LU from the
// template and a partner LU for each peer host name, through ZEPHAPI with
// the real resolver (the host's own name and hosts file) and a fake node
// that prints the names it receives:
//   HOST <own host name> <own address>
//   LOCAL <LU name as the node got it>
//   PARTNER <peer host name> <LU name part of the partner name>
// Usage: zeph_host_probe TEMPLATE MASK NETID PEER...
// Exits 0 when every verb reached the node, 1 otherwise.
#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tests/hardening/hardening_support.h"
#include "names/names.h"
#include "services/services.h"

using namespace hardening;

namespace {

std::string peerOfCall;

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

void PrintingAppc(void *, void *vcb) {
    uint16_t op;
    memcpy(&op, vcb, 2);
    if (op == OP_NODE_DEFINE_LOCAL_LU) {
        const DEFINE_LOCAL_LU_ZEPH *b = (const DEFINE_LOCAL_LU_ZEPH *)vcb;
        printf("LOCAL %s\n", Trim(GetAscii(b->lu_name, 8)).c_str());
    } else if (op == OP_NODE_DEFINE_PARTNER_LU) {
        const DEFINE_PARTNER_LU *b = (const DEFINE_PARTNER_LU *)vcb;
        std::string fq = Trim(GetAscii(b->fqplu_name, 17));
        size_t dot = fq.find('.');
        printf("PARTNER %s %s\n", peerOfCall.c_str(),
               dot == std::string::npos ? "?" : fq.substr(dot + 1).c_str());
    } else {
        printf("UNKNOWN %04x\n", op);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s TEMPLATE MASK NETID PEER...\n", argv[0]);
        return 2;
    }
    const char *tmpl = argv[1], *mask = argv[2], *netId = argv[3];
    ZEPH_SERVICES services = *GetDefaultServices();
    services.appc = PrintingAppc;
    SetServices(&services);

    char host[ZEPH_LOCAL_HOSTNAME_MAX] = "";
    uint32_t addr = 0;
    if (GetIpAddr(&addr, host) != 0) {
        printf("ERROR no address for the local host '%s'\n", host);
        return 1;
    }
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, dotted, sizeof dotted);
    printf("HOST %s %s\n", host, dotted);

    int failures = 0;
    DEFINE_LOCAL_LU_ZEPH local = LocalLuBlock(tmpl, "", mask);
    ZEPHAPI(&local);
    if (local.primary_rc != 0 || local.secondary_rc != 0) {
        printf("ERROR local LU: %04x %08x\n", local.primary_rc, local.secondary_rc);
        ++failures;
    }
    for (int i = 4; i < argc; ++i) {
        peerOfCall = argv[i];
        std::vector<unsigned char> b =
            PartnerLuBlock(std::string(netId) + "." + tmpl, argv[i], 0, mask);
        ZEPHAPI(b.data());
        const DEFINE_PARTNER_LU *p = (const DEFINE_PARTNER_LU *)b.data();
        if (p->primary_rc != 0 || p->secondary_rc != 0) {
            printf("ERROR partner LU for %s: %04x %08x\n", argv[i], p->primary_rc, p->secondary_rc);
            ++failures;
        }
    }
    fflush(stdout);
    return failures ? 1 : 0;
}
