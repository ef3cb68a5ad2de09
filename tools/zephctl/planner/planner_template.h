// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// planner_template.h - a wildcard template prepared once per plan, so that
// deriving a host's name costs a few table look-ups instead of SxMap's
// walk over the mask and the template.
//
// The value a name's wildcards carry is the address's host bits under the
// mask, cut to 5 bits a wildcard (the rightmost wildcard takes the lowest
// 5). Host-bit extraction is a parallel bit extraction, which acts on each
// address byte independently: the value is the OR of one table entry per
// byte. The tables and the alphabet are learned from the library's own
// routines (ExtractHostBits, SxMap), so the planner cannot drift from what
// the verbs derive.
#pragma once

#include <cstdint>

namespace zephctl {

struct PreparedTemplate {
    uint32_t length = 0;         // bytes of the name: 8 or 17
    unsigned char text[17] = {}; // the template, blank-padded
    unsigned wildcards = 0;
    uint8_t positions[17] = {}; // wildcard positions, rightmost first
    uint32_t valueMask = 0;     // the host bits the wildcards can carry
    unsigned char alphabet[32] = {};
    uint32_t byteValue[4][256] = {}; // [k][x]: the value bits of byte k (0 = lowest) being x
};

// Prepares tmpl (length bytes, at most 17) under mask (network byte order).
void PrepareTemplate(PreparedTemplate &t, const unsigned char *tmpl, uint32_t length,
                     uint32_t mask);

// The wildcard value of an address (host byte order).
inline uint32_t WildcardValue(const PreparedTemplate &t, uint32_t addr) {
    return t.byteValue[0][addr & 0xFF] | t.byteValue[1][(addr >> 8) & 0xFF] |
           t.byteValue[2][(addr >> 16) & 0xFF] | t.byteValue[3][addr >> 24];
}

// Writes the name (t.length bytes) whose wildcards carry value.
void FillName(const PreparedTemplate &t, uint32_t value, unsigned char *name);

} // namespace zephctl
