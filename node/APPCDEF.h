// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * APPCDEF.h - the node's APPC verb entry.
 *
 * The node's own library (libqvnode.so) defines APPC; libzeph.so only
 * imports it, so a host's real node, or a fake loaded first, takes its place.
 */
#ifndef APPCDEF_H
#define APPCDEF_H

#ifdef __cplusplus
extern "C" {
#endif

#define QVNODE_EXPORT __attribute__((visibility("default")))

/* Carries out the verb in the block and writes its return codes. */
QVNODE_EXPORT void APPC(void *vcb);

#ifdef __cplusplus
}
#endif

#endif /* APPCDEF_H */
