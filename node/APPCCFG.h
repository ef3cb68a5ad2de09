/*
 * APPCCFG.h - the node's configuration verbs and the return codes that the
 * stand-in node's APPC entry reports for them.
 *
 * The library never inspects these codes; it passes them to the caller.
 */
#ifndef APPCCFG_H
#define APPCCFG_H

#include "APPCDEF.h"

/* The node's definition verbs. */
#define AP_DEFINE_LOCAL_LU OP_NODE_DEFINE_LOCAL_LU
#define AP_DEFINE_PARTNER_LU OP_NODE_DEFINE_PARTNER_LU

/* Stand-in node return codes are added here with the node's APPC entry. */

#endif /* APPCCFG_H */
