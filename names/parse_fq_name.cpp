// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ParseFqName: checks a 17-byte fully qualified name NETID.NAME and splits
// it into its blank-padded parts. Each part holds 1 to 8 name characters;
// wildcards may stand only in the name part, never first.
#include <string.h>

#include "names/name_chars.h"
#include "names/names.h"

uint16_t ParseFqName(const unsigned char *fqName, unsigned char *netId, unsigned char *name) {
    memset(netId, ' ', NAME_PART_LEN);
    memset(name, ' ', NAME_PART_LEN);
    unsigned netIdLen = 0, nameLen = 0;
    bool foundDot = false;
    uint16_t result = NAME_OK;
    unsigned i = 0;
    for (; i < FQ_NAME_LEN && fqName[i] != ' ' && result == NAME_OK; ++i) {
        unsigned char c = fqName[i];
        if (c == '.') {
            if (foundDot)
                result = NAME_INVALID;
            else
                foundDot = true;
        } else if (c == '*') {
            if (!foundDot || nameLen == 0 || nameLen == NAME_PART_LEN)
                result = NAME_INVALID;
            else
                name[nameLen++] = c;
        } else if (!IsNameChar(c)) {
            result = NAME_INVALID;
        } else if (foundDot) {
            if (nameLen == NAME_PART_LEN || (nameLen == 0 && IsDigit(c)))
                result = NAME_INVALID;
            else
                name[nameLen++] = c;
        } else {
            if (netIdLen == NAME_PART_LEN || (netIdLen == 0 && IsDigit(c)))
                result = NAME_INVALID;
            else
                netId[netIdLen++] = c;
        }
    }
    if (netIdLen == 0 || nameLen == 0) result = NAME_INVALID;
    for (; i < FQ_NAME_LEN && result == NAME_OK; ++i)
        if (fqName[i] != ' ') result = NAME_INVALID;
    return result;
}
