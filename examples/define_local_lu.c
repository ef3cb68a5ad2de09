// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * define_local_lu - starts the node with ZEPH and defines a local LU.
 *
 *   define_local_lu [NETID.CPNAME [LUNAME]]
 *
 * Both names may hold '*' wildcards, which the library fills from the host
 * bits of this host's address (its first one that is not loopback) under
 * the mask 255.255.255.0. Defaults:
 * ZEPHNET.CP*** and LU***. The node's profile is found along DPATH and its
 * programs along PATH. START_ZEPH blocks for 15 s or more when it starts
 * the node. Exit status 0 when both verbs succeed.
 *
 * Build: cc define_local_lu.c $(pkg-config --cflags --libs zeph)
 */
#include <stdio.h>
#include <string.h>

#include <QVNCODES.h>
#include <ZEPHAPI.h>
#include <ZEPHEBCD.h>

/* 255.255.255.0 in network byte order: the bytes FF FF FF 00. */
static uint32_t MaskOf(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    unsigned char bytes[4] = {a, b, c, d};
    uint32_t mask;
    memcpy(&mask, bytes, sizeof mask);
    return mask;
}

static int StartNode(const char *fqcpName) {
    START_ZEPH vcb;
    char name[ZEPH_FQ_NAME_LEN + 1];
    memset(&vcb, 0, sizeof vcb); /* 0 timers and a blank suffix take the defaults */
    vcb.opcode = OP_START_ZEPH;
    if (ZephNameToEbcdic(vcb.fqcp_name, sizeof vcb.fqcp_name, fqcpName) != 0) {
        fprintf(stderr, "define_local_lu: '%s' is longer than %d characters\n", fqcpName,
                ZEPH_FQ_NAME_LEN);
        return -1;
    }
    vcb.ip_address_mask = MaskOf(255, 255, 255, 0);

    ZEPHAPI(&vcb);

    ZephNameFromEbcdic(name, sizeof name, vcb.fqcp_name, sizeof vcb.fqcp_name);
    printf("START_ZEPH %s: primary_rc 0x%04X secondary_rc 0x%08X\n", name, (unsigned)vcb.primary_rc,
           (unsigned)vcb.secondary_rc);
    /* SRC_VALUES_REPLACED: the node already ran; the block holds its values. */
    return vcb.primary_rc == PRC_OK ? 0 : -1;
}

static int DefineLocalLu(const char *luName) {
    DEFINE_LOCAL_LU_ZEPH vcb;
    char name[ZEPH_LU_NAME_LEN + 1];
    memset(&vcb, 0, sizeof vcb); /* an empty alias becomes the LU name */
    vcb.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    if (ZephNameToEbcdic(vcb.lu_name, sizeof vcb.lu_name, luName) != 0) {
        fprintf(stderr, "define_local_lu: '%s' is longer than %d characters\n", luName,
                ZEPH_LU_NAME_LEN);
        return -1;
    }
    vcb.ip_address_mask = MaskOf(255, 255, 255, 0);

    ZEPHAPI(&vcb);

    ZephNameFromEbcdic(name, sizeof name, vcb.lu_name, sizeof vcb.lu_name);
    printf("DEFINE_LOCAL_LU_ZEPH %s alias %.8s: primary_rc 0x%04X secondary_rc 0x%08X\n", name,
           (const char *)vcb.lu_alias, (unsigned)vcb.primary_rc, (unsigned)vcb.secondary_rc);
    /* Past the library's own checks the codes are the node's (QVNCODES.h). */
    return vcb.primary_rc == QVN_PRC_OK ? 0 : -1;
}

int main(int argc, char **argv) {
    const char *fqcpName = argc > 1 ? argv[1] : "ZEPHNET.CP***";
    const char *luName = argc > 2 ? argv[2] : "LU***";
    if (argc > 3) {
        fprintf(stderr, "usage: define_local_lu [NETID.CPNAME [LUNAME]]\n");
        return 2;
    }
    if (StartNode(fqcpName) != 0) return 1;
    return DefineLocalLu(luName) == 0 ? 0 : 1;
}
