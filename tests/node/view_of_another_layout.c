/* SPDX-FileCopyrightText: The zeph authors
 * SPDX-License-Identifier: Apache-2.0
 *
 * A node's view built for another layout of the record than the tool's:
 * its entry hands out a record whose layout is one before today's. Written
 * in C, as a node's plugin may be: the seam's header is usable from C. */
#include "node/node_queries.h"

static const NODE_QUERIES olderView = {.layout = NODE_QUERIES_LAYOUT - 1};

__attribute__((visibility("default"))) const NODE_QUERIES *QvnNodeQueries(uint32_t layout) {
    (void)layout;
    return &olderView;
}
