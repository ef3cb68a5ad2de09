// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The one list of return codes (return_codes.def) against the headers that
// callers compile with: ZEPHAPI.h for the library's codes, APPCCFG.h for
// the stand-in node's. The headers' values are the interface; a row of the
// list that disagrees with them fails the build.
#include <stddef.h>

#include "api/ZEPHAPI.h"
#include "base/block_fields.h"
#include "node/APPCCFG.h"

// SetReturnCodes writes at these offsets into every block.
static_assert(offsetof(ZEPH_HDR, primary_rc) == ZEPH_PRIMARY_RC_OFFSET, "primary_rc offset");
static_assert(offsetof(ZEPH_HDR, secondary_rc) == ZEPH_SECONDARY_RC_OFFSET, "secondary_rc offset");
static_assert(offsetof(APPC_HDR, primary_rc) == ZEPH_PRIMARY_RC_OFFSET, "primary_rc offset");
static_assert(offsetof(APPC_HDR, secondary_rc) == ZEPH_SECONDARY_RC_OFFSET, "secondary_rc offset");

#define ZEPH_PRIMARY(name, value, meaning)                                                         \
    static_assert((name) == (value) && (value) <= 0xFFFFu, #name " as the list gives it");
#define ZEPH_SECONDARY(name, value, meaning)                                                       \
    static_assert((name) == (value), #name " as the list gives it");
#define NODE_PRIMARY(name, value, meaning)                                                         \
    static_assert((name) == (value) && (value) <= 0xFFFFu, #name " as the list gives it");
#define NODE_SECONDARY(name, value, meaning)                                                       \
    static_assert((name) == (value), #name " as the list gives it");
#include "api/return_codes.def"
