// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Small helpers shared by the two LU definition verbs.
#ifndef ZEPH_LU_COMMON_H
#define ZEPH_LU_COMMON_H

#include <stdint.h>
#include <string.h>

#include "api/ZEPHAPI.h"
#include "base/block_fields.h"
#include "names/names.h"
#include "node/APPCCFG.h"
#include "verbs/verb_status.h"

// The opcodes put into the block are the node's own definition verbs.
static_assert(OP_NODE_DEFINE_LOCAL_LU == AP_DEFINE_LOCAL_LU, "local LU opcode is the node's");
static_assert(OP_NODE_DEFINE_PARTNER_LU == AP_DEFINE_PARTNER_LU, "partner LU opcode is the node's");
// The name checks take the blocks' name fields as they are.
static_assert(NAME_PART_LEN == ZEPH_LU_NAME_LEN && FQ_NAME_LEN == ZEPH_FQ_NAME_LEN,
              "name widths are the blocks'");

static inline bool HasWildcard(const unsigned char *name, size_t width) {
    return memchr(name, '*', width) != nullptr;
}

#endif /* ZEPH_LU_COMMON_H */
