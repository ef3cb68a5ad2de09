/* SPDX-FileCopyrightText: The zeph authors */
/* SPDX-License-Identifier: Apache-2.0 */
/* A node whose view has no transaction call: the stand-in node's library
   (loaded from its own path, its names kept to itself), its entries passed
   on, its view handed out without commit_lu_steps, as a node that cannot
   run a list of steps as one transaction. */
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "node/node_queries.h"

#define EXPORT __attribute__((visibility("default")))

static void *Entry(const char *name) {
    static void *node;
    if (!node) node = dlopen(QVNODE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void *entry = node ? dlsym(node, name) : NULL;
    if (!entry) abort(); /* a test's node without its library: nothing to test */
    return entry;
}

EXPORT void APPC(void *vcb) {
    void (*appc)(void *);
    void *entry = Entry("APPC");
    memcpy(&appc, &entry, sizeof appc);
    appc(vcb);
}

EXPORT uint32_t QvkQueryServices(uint32_t service, uint32_t level, void *rec, uint32_t *count) {
    uint32_t (*query)(uint32_t, uint32_t, void *, uint32_t *);
    void *entry = Entry("QvkQueryServices");
    memcpy(&query, &entry, sizeof query);
    return query(service, level, rec, count);
}

EXPORT uint32_t QvkQueryStatus(uint32_t selector, uint32_t *status, char *name) {
    uint32_t (*query)(uint32_t, uint32_t *, char *);
    void *entry = Entry("QvkQueryStatus");
    memcpy(&query, &entry, sizeof query);
    return query(selector, status, name);
}

EXPORT const NODE_QUERIES *QvnNodeQueries(uint32_t layout) {
    static NODE_QUERIES view;
    NODE_QUERIES_ENTRY_FN queries;
    void *entry = Entry(NODE_QUERIES_ENTRY);
    memcpy(&queries, &entry, sizeof queries);
    view = *queries(layout);
    view.commit_lu_steps = NULL;
    return &view;
}
