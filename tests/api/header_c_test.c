// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/* The public header compiles as C11 and its sizes hold there too. */
#include <stdio.h>
#include <string.h>

#include "QVNCODES.h"
#include "ZEPHAPI.h"
#include "ZEPHEBCD.h"

int main(void) {
    START_ZEPH start;
    DEFINE_PARTNER_LU plu;
    memset(&start, 0, sizeof start);
    memset(&plu, 0, sizeof plu);
    start.opcode = OP_START_ZEPH;
    if (sizeof(START_ZEPH) != 292 || sizeof(STOP_ZEPH) != 28 ||
        sizeof(DEFINE_LOCAL_LU_ZEPH) != 104 || DEFINE_PARTNER_LU_SIZE(3) != 364 ||
        start.opcode != 0x2201 || PRC_INVALID_VERB != 0xFFFF) {
        fprintf(stderr, "layout differs in C\n");
        return 1;
    }
    if (ZephNameToEbcdic(start.fqcp_name, sizeof start.fqcp_name, "NETA.CP1") != 0 ||
        start.fqcp_name[4] != 0x4B || start.fqcp_name[16] != ZEPH_EBCDIC_BLANK ||
        QVN_PRC_OK != PRC_OK) {
        fprintf(stderr, "the name helper differs in C\n");
        return 1;
    }
    return 0;
}
