/* SPDX-FileCopyrightText: The zeph authors */
/* SPDX-License-Identifier: Apache-2.0 */
/* A node library with the node's three entries and no view of its state:
   every verb accepted, every kernel query failed. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "api/ZEPHAPI.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT void APPC(void *vcb) {
    uint16_t ok = PRC_OK;
    memcpy((char *)vcb + offsetof(APPC_HDR, primary_rc), &ok, sizeof ok);
}

EXPORT uint32_t QvkQueryServices(uint32_t service, uint32_t level, void *rec, uint32_t *count) {
    (void)service;
    (void)level;
    (void)rec;
    (void)count;
    return 1;
}

EXPORT uint32_t QvkQueryStatus(uint32_t selector, uint32_t *status, char *name) {
    (void)selector;
    (void)status;
    (void)name;
    return 1;
}
