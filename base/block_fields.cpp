// The field rules shared by the verbs, the response-file rewriter, the
// stand-in node and zephctl.
#include <string.h>

#include "base/block_fields.h"

int IsBlankField(const unsigned char *field, size_t width) {
    for (size_t i = 0; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return 0;
    return 1;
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
