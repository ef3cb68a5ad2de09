// Small helpers shared by the two LU definition verbs.
#ifndef ZEPH_LU_COMMON_H
#define ZEPH_LU_COMMON_H

#include <stdint.h>
#include <string.h>

#include "api/ZEPHAPI.h"
#include "base/block_fields.h"
#include "node/APPCCFG.h"
#include "verbs/verb_status.h"

// The opcodes put into the block are the node's own definition verbs.
static_assert(OP_NODE_DEFINE_LOCAL_LU == AP_DEFINE_LOCAL_LU, "local LU opcode is the node's");
static_assert(OP_NODE_DEFINE_PARTNER_LU == AP_DEFINE_PARTNER_LU, "partner LU opcode is the node's");

static inline bool HasWildcard(const unsigned char *name, size_t width) {
    return memchr(name, '*', width) != nullptr;
}

#endif /* ZEPH_LU_COMMON_H */
