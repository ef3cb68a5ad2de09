// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// ValidateLuName: an 8-byte LU name is a left-aligned run of name
// characters and wildcards, then blanks. A wildcard may not stand first,
// and no name begins with a digit. All blanks is valid.
#include "names/name_chars.h"
#include "names/names.h"

uint16_t ValidateLuName(const unsigned char *luName) {
    uint16_t result = NAME_OK;
    unsigned nameLen = 0;
    unsigned i = 0;
    for (; i < NAME_PART_LEN && luName[i] != ' ' && result == NAME_OK; ++i) {
        unsigned char c = luName[i];
        if (c == '*') {
            if (nameLen == 0)
                result = NAME_INVALID;
            else
                ++nameLen;
        } else if (IsNameChar(c)) {
            if (nameLen == 0 && IsDigit(c))
                result = NAME_INVALID;
            else
                ++nameLen;
        } else {
            result = NAME_INVALID;
        }
    }
    for (; i < NAME_PART_LEN && result == NAME_OK; ++i)
        if (luName[i] != ' ') result = NAME_INVALID;
    return result;
}
