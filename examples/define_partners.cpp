// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// define_partners - defines one partner LU for each host of a list.
//
//   define_partners TEMPLATE HOST...
//
// TEMPLATE is a fully qualified name whose LU part holds '*' wildcards, e.g.
// ZEPHNET.PL***; the library fills them from the host bits of each partner's
// address under the mask 255.255.255.0, so every host gets a name of its
// own. A HOST in dotted form is given as partner_ip_addr, any other as
// partner_hostname (resolved by the library, which passes over loopback
// answers). Each partner gets one
// alternate alias, "ALT" and its position. Exit status 0 when every
// definition succeeds.
//
// Build: c++ -std=c++17 define_partners.cpp $(pkg-config --cflags --libs zeph)
#include <arpa/inet.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QVNCODES.h>
#include <ZEPHAPI.h>
#include <ZEPHEBCD.h>

namespace {

// One DEFINE_PARTNER_LU with its alternate aliases and overlay, contiguous.
std::vector<unsigned char> PartnerBlock(const std::string &fqName,
                                        const std::vector<std::string> &altAliases,
                                        const std::string &host, bool &ok) {
    std::vector<unsigned char> block(DEFINE_PARTNER_LU_SIZE(altAliases.size()), 0);
    DEFINE_PARTNER_LU vcb;
    std::memset(&vcb, 0, sizeof vcb);
    vcb.opcode = OP_DEFINE_PARTNER_LU;
    ok = ZephNameToEbcdic(vcb.fqplu_name, sizeof vcb.fqplu_name, fqName.c_str()) == 0;
    vcb.num_of_alt_aliases = (unsigned char)altAliases.size();
    std::memcpy(block.data(), &vcb, sizeof vcb);

    // Alternate aliases: ASCII, blank-padded, 8 bytes each.
    for (size_t i = 0; i < altAliases.size(); ++i) {
        unsigned char *alias = block.data() + sizeof vcb + DEFINE_PARTNER_LU_ALIAS_LEN * i;
        std::memset(alias, ' ', DEFINE_PARTNER_LU_ALIAS_LEN);
        std::memcpy(alias, altAliases[i].data(),
                    std::min(altAliases[i].size(), (size_t)DEFINE_PARTNER_LU_ALIAS_LEN));
    }

    DEFINE_PARTNER_LU_ZEPH_OVERLAY overlay;
    std::memset(&overlay, 0, sizeof overlay);
    const unsigned char mask[4] = {255, 255, 255, 0}; // network byte order
    std::memcpy(&overlay.ip_address_mask, mask, sizeof mask);
    in_addr addr;
    if (inet_pton(AF_INET, host.c_str(), &addr) == 1) {
        overlay.partner_ip_addr = addr.s_addr; // already network byte order
    } else if (host.size() <= sizeof overlay.partner_hostname) {
        std::memcpy(overlay.partner_hostname, host.data(), host.size());
    } else {
        ok = false;
    }
    std::memcpy(block.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(altAliases.size()), &overlay,
                sizeof overlay);
    return block;
}

bool DefinePartner(const std::string &fqName, const std::string &host, size_t position) {
    bool ok = false;
    std::vector<std::string> alt = {"ALT" + std::to_string(position)};
    std::vector<unsigned char> block = PartnerBlock(fqName, alt, host, ok);
    if (!ok) {
        std::fprintf(stderr, "define_partners: '%s' or '%s' does not fit its field\n",
                     fqName.c_str(), host.c_str());
        return false;
    }

    ZEPHAPI(block.data());

    DEFINE_PARTNER_LU vcb;
    std::memcpy(&vcb, block.data(), sizeof vcb);
    char name[ZEPH_FQ_NAME_LEN + 1];
    ZephNameFromEbcdic(name, sizeof name, vcb.fqplu_name, sizeof vcb.fqplu_name);
    std::printf("DEFINE_PARTNER_LU %s (%s) alias %.8s: primary_rc 0x%04X secondary_rc 0x%08X\n",
                name, host.c_str(), (const char *)vcb.plu_alias, (unsigned)vcb.primary_rc,
                (unsigned)vcb.secondary_rc);
    // SRC_NO_IP_ADDRESS: the host did not resolve. Otherwise the node's codes.
    return vcb.primary_rc == QVN_PRC_OK;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: define_partners TEMPLATE HOST...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 2; i < argc; ++i)
        if (!DefinePartner(argv[1], argv[i], (size_t)(i - 1))) ++failed;
    return failed == 0 ? 0 : 1;
}
