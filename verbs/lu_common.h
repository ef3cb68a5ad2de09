// Small helpers shared by the two LU definition verbs.
#ifndef ZEPH_LU_COMMON_H
#define ZEPH_LU_COMMON_H

#include <stdint.h>
#include <string.h>

#include "base/block_fields.h"

static inline int HasWildcard(const unsigned char *name, size_t width) {
    return memchr(name, '*', width) != nullptr;
}

#endif /* ZEPH_LU_COMMON_H */
