// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * partner_addr.h - the partner's address a DEFINE_PARTNER_LU block
 * gives, as one text: the node keeps it with the definition, and zephctl
 * compares a request with what the node keeps by the same rule.
 */
#ifndef ZEPH_BASE_PARTNER_ADDR_H
#define ZEPH_BASE_PARTNER_ADDR_H

#include <stddef.h>
#include <stdint.h>

/* Room for the longest address text: a host name field of 220 bytes and
   its NUL (a dotted address is shorter). */
#define PARTNER_ADDRESS_TEXT_SIZE 221

/* The host name field trimmed as the verb trims it (trailing blanks and
   NULs dropped, and the name ending at its first NUL) when that leaves a
   name, else ipAddr (network byte order) in dotted form when not 0, else
   "". dst of fewer than PARTNER_ADDRESS_TEXT_SIZE bytes may be cut; a
   dstSize of 0 writes nothing. */
void FormPartnerAddress(char *dst, size_t dstSize, const unsigned char *hostName, size_t width,
                        uint32_t ipAddr);

#endif /* ZEPH_BASE_PARTNER_ADDR_H */
