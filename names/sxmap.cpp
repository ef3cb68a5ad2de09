// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// SxMap: fills the '*' wildcards of a name from the host bits of an IPv4
// address. The rightmost wildcard takes the lowest 5 host bits, the next
// one to its left the next 5, and so on; once the bits run out the
// remaining wildcards become '0'.
#include <arpa/inet.h>

#include "names/names.h"

// 32 of the 40 characters are ever selected: the digits and the capitals
// without E, I, O and U. Each wildcard takes 5 host bits, one of them.
static const char chars[] = "0123456789ABCDFGHJKLMNPQRSTVWXYZEIOU@#$.";
#define WILDCARD_BITS 5
#define WILDCARD_VALUE_MASK ((1u << WILDCARD_BITS) - 1u)

uint32_t ExtractHostBits(uint32_t addr, uint32_t mask) {
    uint32_t a = ntohl(addr);
    uint32_t hostMask = ~ntohl(mask);
    // A contiguous mask (every prefix length, 0 and 32 included) leaves the
    // host bits where they are: the common case needs no loop.
    if ((hostMask & (hostMask + 1)) == 0) return a & hostMask;
    uint32_t hostBits = 0;
    uint32_t out = 1;
    // Parallel bit extraction of the address under the inverted mask.
    while (hostMask) {
        uint32_t low = hostMask & (0u - hostMask);
        if (a & low) hostBits |= out;
        out <<= 1;
        hostMask &= hostMask - 1;
    }
    return hostBits;
}

void SxMap(unsigned char *generatedName, const unsigned char *nameTemplate, uint32_t templateLength,
           uint32_t addr, uint32_t mask) {
    uint32_t hostBits = ExtractHostBits(addr, mask);
    for (uint32_t i = templateLength; i-- > 0;) {
        if (nameTemplate[i] == '*') {
            generatedName[i] = (unsigned char)chars[hostBits & WILDCARD_VALUE_MASK];
            hostBits >>= WILDCARD_BITS;
        } else {
            generatedName[i] = nameTemplate[i];
        }
    }
}
