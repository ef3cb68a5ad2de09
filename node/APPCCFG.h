// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * APPCCFG.h - the node's configuration verbs and the return codes that the
 * stand-in node's APPC entry reports for them.
 *
 * The codes themselves are in QVNCODES.h, which is installed for callers.
 */
#ifndef APPCCFG_H
#define APPCCFG_H

#include "node/APPCDEF.h"
#include "node/QVNCODES.h"

/* The node's definition verbs: the opcodes its APPC entry takes. The
   library's LU verbs put them into the block (ZEPHAPI.h names them
   OP_NODE_DEFINE_LOCAL_LU and OP_NODE_DEFINE_PARTNER_LU; the verbs check
   that both headers agree). */
#define AP_DEFINE_LOCAL_LU 0x0021u
#define AP_DEFINE_PARTNER_LU 0x0037u

#endif /* APPCCFG_H */
