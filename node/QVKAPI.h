// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * QVKAPI.h - the node's kernel queries.
 */
#ifndef QVKAPI_H
#define QVKAPI_H

#include <stddef.h>
#include <stdint.h>

#include "node/APPCDEF.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kernel-services record, 20 bytes. */
typedef struct qvkkernelqserv {
    char DefCfgName[8]; /* default configuration, ASCII, blank/NUL padded */
    char ActCfgName[8]; /* running configuration; all blank/NUL: none */
    uint32_t WkstaType; /* workstation type; not read by the library */
} QVKKERNELQSERV;

#ifdef __cplusplus
static_assert(offsetof(QVKKERNELQSERV, DefCfgName) == 0, "DefCfgName at 0");
static_assert(offsetof(QVKKERNELQSERV, ActCfgName) == 8, "ActCfgName at 8");
static_assert(offsetof(QVKKERNELQSERV, WkstaType) == 16, "WkstaType at 16");
static_assert(sizeof(QVKKERNELQSERV) == 20, "QVKKERNELQSERV is 20 bytes");
#else
_Static_assert(offsetof(QVKKERNELQSERV, DefCfgName) == 0, "DefCfgName at 0");
_Static_assert(offsetof(QVKKERNELQSERV, ActCfgName) == 8, "ActCfgName at 8");
_Static_assert(offsetof(QVKKERNELQSERV, WkstaType) == 16, "WkstaType at 16");
_Static_assert(sizeof(QVKKERNELQSERV) == 20, "QVKKERNELQSERV is 20 bytes");
#endif

/* Arguments the library passes, as the node's kernel query interface
   numbers them. */
#define QVK_SERVICES_KERNEL 9u /* QvkQueryServices: the kernel's services record */
#define QVK_SERVICES_LEVEL 0u  /* QvkQueryServices: the level the library asks for */
#define QVK_STATUS_NODE 2u     /* QvkQueryStatus: the status of the node itself */

/* Results of the node's kernel queries. 0 is success for both; the status
   poll of the start verb takes the node's codes 37 and 40 as success too
   and asks again (what the node means by them is its own). */
#define QVK_RC_OK 0u
#define QVK_RC_STATUS_PENDING 37u
#define QVK_RC_STATUS_BUSY 40u

/* The node's status values in QvkQueryStatus: stopped (nothing runs) and
   active; any other is on its way (starting). */
#define QVK_STATUS_STOPPED 0u
#define QVK_STATUS_ACTIVE 2u

/* Fills *rec with the node's configuration names; 0 on success. */
QVNODE_EXPORT uint32_t QvkQueryServices(uint32_t service, uint32_t level, QVKKERNELQSERV *rec,
                                        uint32_t *count);

/* Writes the node's status into *status; name receives up to 9 bytes. */
QVNODE_EXPORT uint32_t QvkQueryStatus(uint32_t selector, uint32_t *status, char *name);

#ifdef __cplusplus
}
#endif

#endif /* QVKAPI_H */
