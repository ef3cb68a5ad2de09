// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The return codes and the field rules shared by the verbs, the
// response-file rewriter, the stand-in node and zephctl.
#include <string.h>

#include "base/block_fields.h"

// Byte copies: the block may be any verb's, seen through no type of ours.
void SetReturnCodes(void *vcb, uint16_t primaryRc, uint32_t secondaryRc) {
    memcpy((unsigned char *)vcb + ZEPH_PRIMARY_RC_OFFSET, &primaryRc, sizeof primaryRc);
    memcpy((unsigned char *)vcb + ZEPH_SECONDARY_RC_OFFSET, &secondaryRc, sizeof secondaryRc);
}

bool IsBlankField(const unsigned char *field, size_t width) {
    for (size_t i = 0; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return false;
    return true;
}

size_t TrimmedFieldLength(const unsigned char *field, size_t width) {
    while (width > 0 && (field[width - 1] == ' ' || field[width - 1] == '\0'))
        --width;
    return width;
}

void CopyTrimmedField(char *dst, size_t dstSize, const unsigned char *field, size_t width) {
    if (dstSize == 0) return;
    size_t len = TrimmedFieldLength(field, width);
    if (len > dstSize - 1) len = dstSize - 1;
    memcpy(dst, field, len);
    dst[len] = '\0';
}
