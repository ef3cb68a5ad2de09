// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Small helpers of the planner: CIDR text and address bit sets.
#include <arpa/inet.h>

#include <cstdlib>

#include "tools/zephctl/planner/planner.h"

namespace zephctl {

// Turns subnet text into numbers and address bit sets into counts or dotted text; ParseCidr writes
// its outputs only after the whole text has passed.
bool ParseCidr(const std::string &text, uint32_t &address, unsigned &prefix) {
    size_t slash = text.find('/');
    // inet_pton reads a C string, so an embedded NUL would hide the rest of the address from it.
    if (slash == std::string::npos || text.find('\0') != std::string::npos) return false;
    std::string addr = text.substr(0, slash), len = text.substr(slash + 1);
    if (len.empty() || len.size() > 2) return false;
    for (char c : len)
        if (c < '0' || c > '9') return false;
    // At most two digits get here, so there is no sign or overflow, and "08" reads as 8.
    unsigned p = (unsigned)atoi(len.c_str());
    if (p > 32) return false;
    in_addr a{};
    if (inet_pton(AF_INET, addr.c_str(), &a) != 1) return false;
    address = a.s_addr;
    prefix = p;
    return true;
}

unsigned CountBits(uint32_t bits) {
    return (unsigned)__builtin_popcount(bits);
}

std::string DottedBits(uint32_t hostOrderBits) {
    in_addr a{};
    a.s_addr = htonl(hostOrderBits);
    char buf[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

} // namespace zephctl
