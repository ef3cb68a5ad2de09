// Small helpers shared by the two LU definition verbs.
#ifndef ZEPH_LU_COMMON_H
#define ZEPH_LU_COMMON_H

#include <stdint.h>
#include <string.h>

// A name or alias field counts as empty when it holds only blanks and NULs.
static inline int IsBlankField(const unsigned char *field, size_t width) {
    for (size_t i = 0; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return 0;
    return 1;
}

static inline int HasWildcard(const unsigned char *name, size_t width) {
    return memchr(name, '*', width) != nullptr;
}

// Copies a fixed-width field into dst as a string without its trailing
// blanks and NULs; dst holds at least width + 1 bytes.
static inline void TrimField(char *dst, const unsigned char *field, size_t width) {
    size_t n = width;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    memcpy(dst, field, n);
    dst[n] = '\0';
}

#endif /* ZEPH_LU_COMMON_H */
