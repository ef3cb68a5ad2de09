// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The partner's address of a DEFINE_PARTNER_LU block as one text.
#include "base/partner_addr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include "base/block_fields.h"

void FormPartnerAddress(char *dst, size_t dstSize, const unsigned char *hostName, size_t width,
                        uint32_t ipAddr) {
    if (dstSize == 0) return;
    dst[0] = '\0';
    // The verb hands the trimmed name to the resolver as a string: what
    // follows an inner NUL is not part of it.
    size_t len = strnlen((const char *)hostName, TrimmedFieldLength(hostName, width));
    if (len > 0) {
        if (len >= dstSize) len = dstSize - 1;
        memcpy(dst, hostName, len);
        dst[len] = '\0';
        return;
    }
    if (ipAddr == 0) return;
    struct in_addr a;
    a.s_addr = ipAddr;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &a, text, sizeof text) && strlen(text) < dstSize)
        memcpy(dst, text, strlen(text) + 1);
}
