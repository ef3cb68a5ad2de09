// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The node's entries, imported from the node's own library.
#include "services/services.h"

void NodeAppc(void *vcb) {
    APPC(vcb);
}

uint32_t NodeQueryServices(uint32_t service, uint32_t level, QVKKERNELQSERV *rec, uint32_t *count) {
    return QvkQueryServices(service, level, rec, count);
}

uint32_t NodeQueryStatus(uint32_t selector, uint32_t *status, char *name) {
    return QvkQueryStatus(selector, status, name);
}
