// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * names.h - names and addresses: ASCII/EBCDIC conversion, name checks and
 * address-derived names. Internal to the library; the CLI and the tests
 * reach these routines through the static core library.
 */
#ifndef ZEPH_NAMES_H
#define ZEPH_NAMES_H

#include <stdint.h>

/* Converts n bytes through the library's tables; d may equal s. Returns n. */
uint32_t Asc2Bcd(unsigned char *d, const unsigned char *s, uint32_t n);
uint32_t Bcd2Asc(unsigned char *d, const unsigned char *s, uint32_t n);

/* Widths of the names the checks take (the verb control blocks' name
   fields): an LU or control-point name, or either part of a fully
   qualified name, is 8 characters; a fully qualified name is 17 (network
   identifier, period, name). */
#define NAME_PART_LEN 8
#define FQ_NAME_LEN 17

/* Results of the name checks and of the address lookup. Their values are
   fixed (0 and 1): callers and tests of these routines compare them. */
enum NameStatus : uint16_t {
    NAME_OK = 0,
    NAME_INVALID = 1,    /* not a valid name */
    NAME_NO_ADDRESS = 1, /* no address to be had for the host */
};

extern const unsigned char asc2BcdTable[256];
extern const unsigned char bcd2AscTable[256];

/* NAME_OK when the 8-byte ASCII LU name is valid, NAME_INVALID when not. */
uint16_t ValidateLuName(const unsigned char *luName);

/* NAME_OK when the 17-byte ASCII name is a valid fully qualified name,
   NAME_INVALID when not;
   netId and name (8 bytes each) receive its blank-padded parts. */
uint16_t ParseFqName(const unsigned char *fqName, unsigned char *netId, unsigned char *name);

/* Size of the host-name buffer that GetIpAddr fills for the local host. */
#define ZEPH_LOCAL_HOSTNAME_MAX 200

/* Resolves hostName (the local host when empty, whose name is then written
   into the caller's buffer of at least 200 bytes) to its first IPv4
   address that is not a loopback address (127.0.0.0/8), network byte
   order. NAME_OK found; NAME_NO_ADDRESS not found or only loopback,
   *ipAddrP unchanged. */
uint16_t GetIpAddr(uint32_t *ipAddrP, char *hostName);

/* Fills the '*' wildcards of nameTemplate from the host bits of addr under
   mask (both network byte order), rightmost wildcard from the lowest bits.
   generatedName may equal nameTemplate. */
void SxMap(unsigned char *generatedName, const unsigned char *nameTemplate, uint32_t templateLength,
           uint32_t addr, uint32_t mask);

/* The host bits of addr under mask, packed from bit 0 upward. */
uint32_t ExtractHostBits(uint32_t addr, uint32_t mask);

#endif /* ZEPH_NAMES_H */
