// The field rules shared by the verbs and the response-file rewriter.
#include <string.h>

#include "base/block_fields.h"

int IsBlankField(const unsigned char *field, size_t width) {
    for (size_t i = 0; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return 0;
    return 1;
}

void CopyTrimmedField(char *dst, size_t dstSize, const unsigned char *field, size_t width) {
    if (dstSize == 0) return;
    size_t len = width;
    while (len > 0 && (field[len - 1] == ' ' || field[len - 1] == '\0'))
        --len;
    if (len > dstSize - 1) len = dstSize - 1;
    memcpy(dst, field, len);
    dst[len] = '\0';
}
