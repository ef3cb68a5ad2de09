// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Preparing a template and filling names from wildcard values.
#include "tools/zephctl/planner/planner_template.h"

#include <netinet/in.h>

#include <cstring>

#include "api/tool_door.h"

namespace zephctl {

void PrepareTemplate(PreparedTemplate &t, const unsigned char *tmpl, uint32_t length,
                     uint32_t mask) {
    t = PreparedTemplate{};
    t.length = length > sizeof t.text ? (uint32_t)sizeof t.text : length;
    memcpy(t.text, tmpl, t.length);
    for (uint32_t i = t.length; i-- > 0;)
        if (t.text[i] == '*') t.positions[t.wildcards++] = (uint8_t)i;
    // Bits past the last wildcard's 5 are dropped, as SxMap drops them.
    t.valueMask = 5 * t.wildcards >= 32 ? 0xFFFFFFFFu : (1u << (5 * t.wildcards)) - 1;
    // A single wildcard under the mask 0 takes the address's low 5 bits.
    for (uint32_t v = 0; v < 32; v++) {
        const unsigned char star = '*';
        SxMap(&t.alphabet[v], &star, 1, htonl(v), 0);
    }
    for (unsigned k = 0; k < 4; k++)
        for (uint32_t x = 0; x < 256; x++)
            t.byteValue[k][x] = ExtractHostBits(htonl(x << (8 * k)), mask) & t.valueMask;
}

void FillName(const PreparedTemplate &t, uint32_t value, unsigned char *name) {
    memcpy(name, t.text, t.length);
    for (unsigned i = 0; i < t.wildcards; i++) {
        name[t.positions[i]] = t.alphabet[value & 31];
        value >>= 5;
    }
}

} // namespace zephctl
