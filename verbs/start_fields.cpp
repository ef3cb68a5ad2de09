// Small field helpers of the start verb.
#include <string.h>

#include "start_zeph.h"

void CopyTrimmedField(char *dst, size_t dstSize, const unsigned char *src, size_t srcLen) {
    if (dstSize == 0) return;
    size_t len = srcLen;
    while (len > 0 && (src[len - 1] == ' ' || src[len - 1] == '\0'))
        --len;
    if (len > dstSize - 1) len = dstSize - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

void SetStartCodes(START_ZEPH *vcbP, uint16_t primaryRc, uint32_t secondaryRc) {
    vcbP->primary_rc = primaryRc;
    vcbP->secondary_rc = secondaryRc;
}
