// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ASCII <-> EBCDIC conversion through the library's own pair of tables.
// The tables are bijections and exact inverses of each other, so a round
// trip restores every byte, control characters and upper half included.
#include "names/names.h"

#include "names/ZEPHEBCD.h"

// The tables come from ZEPHEBCD.h, installed for callers, so that its C
// helpers and the library convert alike.
const unsigned char asc2BcdTable[256] = ZEPH_ASC2BCD_TABLE;
const unsigned char bcd2AscTable[256] = ZEPH_BCD2ASC_TABLE;

uint32_t Asc2Bcd(unsigned char *d, const unsigned char *s, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        d[i] = asc2BcdTable[s[i]];
    return n;
}

uint32_t Bcd2Asc(unsigned char *d, const unsigned char *s, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        d[i] = bcd2AscTable[s[i]];
    return n;
}
