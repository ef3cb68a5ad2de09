// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * ZEPHAPI.h - verb control blocks, opcodes and return codes of the zeph
 * verb library, and its one entry point ZEPHAPI.
 *
 * Usable from C11 and C++. Every layout is fixed to the byte; the asserts
 * at the end of this file check every offset and size. Integers are stored
 * little-endian, except ip_address_mask and partner_ip_addr, which hold
 * IPv4 values in network byte order.
 *
 * Character fields are fixed-length, with no terminating NUL:
 *  - EBCDIC (name fields): the library's own code table (ZEPHEBCD.h turns
 *    ASCII names into such fields and back), padded on the right with the
 *    EBCDIC blank 0x40. An ASCII "LU1" in an EBCDIC field is no valid name.
 *  - ASCII (aliases, suffix, host name): padded on the right with blanks
 *    (0x20) or NULs; the library counts both as padding and writes blanks.
 *
 * Each field is marked
 *  in   read by the library, never changed;
 *  out  written by the library;
 *  both read, and completed or replaced by the library;
 *  node not touched by the library: it reaches the node of the LU verbs as
 *       the caller wrote it, and comes back as the node leaves it;
 *  -    neither read nor written.
 * See ZEPHAPI(3) and the verbs' own manual pages.
 */
#ifndef ZEPHAPI_H
#define ZEPHAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Verb opcodes accepted by ZEPHAPI. */
#define OP_START_ZEPH 0x2201u
#define OP_STOP_ZEPH 0x2202u
#define OP_DEFINE_LOCAL_LU_ZEPH 0x2221u
#define OP_DEFINE_PARTNER_LU 0x2237u

/* The node's own verbs, which the block carries only while the node runs. */
#define OP_NODE_DEFINE_LOCAL_LU 0x0021u
#define OP_NODE_DEFINE_PARTNER_LU 0x0037u

/*
 * Return codes, in primary_rc and secondary_rc. Both are cleared on every
 * call. SRC_VALUES_REPLACED is the only secondary code with PRC_OK. The LU
 * verbs, once past the library's own checks, return the node's codes
 * (QVNCODES.h for the stand-in node).
 */

/* Primary return codes. */
#define PRC_OK 0x0000u
#define PRC_PARAMETER_CHECK 0x0100u
#define PRC_ZEPH_FAILURE 0x9000u
#define PRC_INVALID_VERB 0xFFFFu

/* Secondary return codes. */
#define SRC_BAD_FQCP_NAME 0xCA010000u
#define SRC_BAD_LU_NAME 0x10020000u
#define SRC_BAD_FQPLU_NAME 0xDA020000u
#define SRC_NOT_CONFIGURED 0x90000001u
#define SRC_CONFIG_FAILED 0x90000002u
#define SRC_VALUES_REPLACED 0x90000005u
#define SRC_NO_IP_ADDRESS 0x90000006u

/* Field widths. */
#define ZEPH_LU_NAME_LEN 8
#define ZEPH_FQ_NAME_LEN 17
#define ZEPH_ALIAS_LEN 8
#define ZEPH_SUFFIX_LEN 220
#define ZEPH_HOSTNAME_LEN 220

/*
 * The 28-byte header that opens every zeph verb control block: opcode (in;
 * the LU verbs hold the node's opcode while the node runs and restore it),
 * primary_rc and secondary_rc (out), reserved bytes and key (-; node in the
 * LU verbs).
 */
#define ZEPH_COMMON_HEADER                                                                         \
    uint16_t opcode;                                                                               \
    unsigned char reserv1[6];                                                                      \
    uint16_t primary_rc;                                                                           \
    unsigned char reserv2[2];                                                                      \
    uint32_t secondary_rc;                                                                         \
    unsigned char reserv3[4];                                                                      \
    unsigned char key[8]

typedef struct zeph_hdr {
    ZEPH_COMMON_HEADER;
} ZEPH_HDR;

/* Wait object of the node's APPC header. */
typedef union wait_object {
    uint32_t hev_semaphore;
    uint32_t pns_wait_object;
} WAIT_OBJECT;

/* Operation-extension flags, bits of byte 2 of APPC_HDR. */
#define APPC_OPEXT_MC 0x01u
#define APPC_OPEXT_NB 0x02u
#define APPC_OPEXT_FDX 0x04u
#define APPC_OPEXT_IC 0x40u

/* Header of the node's APPC verb control blocks (20 bytes). */
typedef struct appc_hdr {
    uint16_t opcode;
    unsigned char opext_mc : 1;
    unsigned char opext_nb : 1;
    unsigned char opext_fdx : 1;
    unsigned char : 3;
    unsigned char opext_ic : 1;
    unsigned char : 1;
    unsigned char reserv2;
    unsigned char reserv1[4];
    uint16_t primary_rc;
    unsigned char reserv3[2];
    uint32_t secondary_rc;
    WAIT_OBJECT wait;
} APPC_HDR;

/*
 * START_ZEPH (0x2201), 292 bytes; two trailing alignment bytes (-). In the
 * comparison with a running configuration, every "both" field below may be
 * replaced by the running value (SRC_VALUES_REPLACED).
 */
typedef struct start_zeph {
    ZEPH_COMMON_HEADER;
    /* both, EBCDIC, 0x40-padded: NETID.CPNAME; '*' wildcards filled. */
    unsigned char fqcp_name[17];
    /* both, ASCII: empty (blanks/NULs) becomes CPNAME, blank-padded. */
    unsigned char cp_alias[8];
    unsigned char update_cfg_file; /* - */
    unsigned char reserv4[2];      /* - */
    /* in, network byte order: its zero bits pick the host bits that fill
       the wildcards; read only when fqcp_name holds '*'. */
    uint32_t ip_address_mask;
    /* both, seconds: 0 becomes 300, 10, 3, 30 and 30. */
    uint16_t connection_retry_secs;
    uint16_t unacked_dg_retry_secs;
    uint16_t unsent_dg_retry_secs;
    uint16_t inactivity_timer_secs;
    uint16_t conwait_secs;
    /* both, ASCII, blank- or NUL-padded: empty becomes the default suffix
       "zeph.invalid", blank-padded. */
    unsigned char domain_name_suffix[220];
} START_ZEPH;

/* STOP_ZEPH (0x2202), 28 bytes: the header; only the codes are written. */
typedef struct stop_zeph {
    ZEPH_COMMON_HEADER;
} STOP_ZEPH;

/* DEFINE_LOCAL_LU_ZEPH (0x2221), 104 bytes; three trailing alignment bytes (-). */
typedef struct define_local_lu_zeph {
    ZEPH_COMMON_HEADER;
    /* both, EBCDIC, 0x40-padded; '*' wildcards filled from the local
       host's address. */
    unsigned char lu_name[8];
    /* both, ASCII: empty (blanks/NULs) becomes the LU name in ASCII. */
    unsigned char lu_alias[8];
    unsigned char nau_address;       /* node */
    unsigned char external_support;  /* node */
    unsigned char host_link_name[8]; /* node */
    unsigned char lu_model_name[7];  /* node */
    unsigned char reserv4[35];       /* node */
    /* in, network byte order; read only when lu_name holds '*'. */
    uint32_t ip_address_mask;
    unsigned char register_to_dns; /* node */
} DEFINE_LOCAL_LU_ZEPH;

/*
 * DEFINE_PARTNER_LU (0x2237): this 112-byte fixed part, then
 * num_of_alt_aliases aliases of 8 bytes, then one
 * DEFINE_PARTNER_LU_ZEPH_OVERLAY. Whole size: 340 + 8 * num_of_alt_aliases.
 */
typedef struct define_partner_lu {
    ZEPH_COMMON_HEADER;
    /* both, EBCDIC, 0x40-padded: NETID.LUNAME; '*' wildcards filled from
       the partner's address. */
    unsigned char fqplu_name[17];
    unsigned char reserv4[3]; /* node */
    /* both, ASCII: empty (blanks/NULs) becomes LUNAME, blank-padded. */
    unsigned char plu_alias[8];
    unsigned char plu_un_name[8];     /* node */
    uint32_t max_mc_ll_send_size;     /* node */
    unsigned char conv_security_ver;  /* node */
    unsigned char parallel_sess_supp; /* node */
    unsigned char reserv5[8];         /* node */
    /* out: set to 1 on every request that reaches the node. */
    unsigned char default_routing_preference;
    /* in: number of 8-byte alternate aliases (node, ASCII) behind this part. */
    unsigned char num_of_alt_aliases;
    unsigned char reserv6[32]; /* node */
} DEFINE_PARTNER_LU;

/* in, all of it, and read only when fqplu_name holds '*'; never written. */
typedef struct define_partner_lu_zeph_overlay {
    uint32_t ip_address_mask; /* network byte order */
    /* network byte order; used only when partner_hostname is empty; 0 = none */
    uint32_t partner_ip_addr;
    /* ASCII, blank- or NUL-padded; a first byte NUL means empty. */
    unsigned char partner_hostname[220];
} DEFINE_PARTNER_LU_ZEPH_OVERLAY;

#define DEFINE_PARTNER_LU_ALIAS_LEN 8
/* Offset of the overlay behind a partner LU block with n alternate aliases. */
#define DEFINE_PARTNER_LU_OVERLAY_OFFSET(n) (sizeof(DEFINE_PARTNER_LU) + 8u * (size_t)(n))
/* Whole size of a partner LU block with n alternate aliases. */
#define DEFINE_PARTNER_LU_SIZE(n)                                                                  \
    (DEFINE_PARTNER_LU_OVERLAY_OFFSET(n) + sizeof(DEFINE_PARTNER_LU_ZEPH_OVERLAY))

#if defined(_WIN32)
#define ZEPH_EXPORT __declspec(dllimport)
#else
#define ZEPH_EXPORT __attribute__((visibility("default")))
#endif

/*
 * The entry point. Takes the address of one verb control block, clears its
 * return codes, carries out the verb and reports in the block. Calls from
 * several threads are serialised. START_ZEPH, when it starts the node,
 * blocks for 15 s or more and runs the node's programs (found along PATH);
 * the node's profile QV.INI is found along DPATH. See ZEPHAPI(3).
 */
ZEPH_EXPORT void ZEPHAPI(void *vcb);

/* Layout checks. */
#ifdef __cplusplus
#define ZEPH_ASSERT(c, m) static_assert(c, m)
#else
#define ZEPH_ASSERT(c, m) _Static_assert(c, m)
#endif
#define ZEPH_AT(T, f, o) ZEPH_ASSERT(offsetof(T, f) == (o), #T "." #f " at " #o)

#define ZEPH_HDR_AT(T)                                                                             \
    ZEPH_AT(T, opcode, 0);                                                                         \
    ZEPH_AT(T, reserv1, 2);                                                                        \
    ZEPH_AT(T, primary_rc, 8);                                                                     \
    ZEPH_AT(T, reserv2, 10);                                                                       \
    ZEPH_AT(T, secondary_rc, 12);                                                                  \
    ZEPH_AT(T, reserv3, 16);                                                                       \
    ZEPH_AT(T, key, 20)

ZEPH_HDR_AT(ZEPH_HDR);
ZEPH_ASSERT(sizeof(ZEPH_HDR) == 28, "ZEPH_HDR is 28 bytes");

ZEPH_ASSERT(sizeof(WAIT_OBJECT) == 4, "WAIT_OBJECT is 4 bytes");
ZEPH_AT(APPC_HDR, opcode, 0);
ZEPH_AT(APPC_HDR, reserv2, 3);
ZEPH_AT(APPC_HDR, reserv1, 4);
ZEPH_AT(APPC_HDR, primary_rc, 8);
ZEPH_AT(APPC_HDR, reserv3, 10);
ZEPH_AT(APPC_HDR, secondary_rc, 12);
ZEPH_AT(APPC_HDR, wait, 16);
ZEPH_ASSERT(sizeof(APPC_HDR) == 20, "APPC_HDR is 20 bytes");

ZEPH_HDR_AT(START_ZEPH);
ZEPH_AT(START_ZEPH, fqcp_name, 28);
ZEPH_AT(START_ZEPH, cp_alias, 45);
ZEPH_AT(START_ZEPH, update_cfg_file, 53);
ZEPH_AT(START_ZEPH, reserv4, 54);
ZEPH_AT(START_ZEPH, ip_address_mask, 56);
ZEPH_AT(START_ZEPH, connection_retry_secs, 60);
ZEPH_AT(START_ZEPH, unacked_dg_retry_secs, 62);
ZEPH_AT(START_ZEPH, unsent_dg_retry_secs, 64);
ZEPH_AT(START_ZEPH, inactivity_timer_secs, 66);
ZEPH_AT(START_ZEPH, conwait_secs, 68);
ZEPH_AT(START_ZEPH, domain_name_suffix, 70);
ZEPH_ASSERT(sizeof(START_ZEPH) == 292, "START_ZEPH is 292 bytes");

ZEPH_HDR_AT(STOP_ZEPH);
ZEPH_ASSERT(sizeof(STOP_ZEPH) == 28, "STOP_ZEPH is 28 bytes");

ZEPH_HDR_AT(DEFINE_LOCAL_LU_ZEPH);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, lu_name, 28);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, lu_alias, 36);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, nau_address, 44);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, external_support, 45);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, host_link_name, 46);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, lu_model_name, 54);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, reserv4, 61);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, ip_address_mask, 96);
ZEPH_AT(DEFINE_LOCAL_LU_ZEPH, register_to_dns, 100);
ZEPH_ASSERT(sizeof(DEFINE_LOCAL_LU_ZEPH) == 104, "DEFINE_LOCAL_LU_ZEPH is 104 bytes");

ZEPH_HDR_AT(DEFINE_PARTNER_LU);
ZEPH_AT(DEFINE_PARTNER_LU, fqplu_name, 28);
ZEPH_AT(DEFINE_PARTNER_LU, reserv4, 45);
ZEPH_AT(DEFINE_PARTNER_LU, plu_alias, 48);
ZEPH_AT(DEFINE_PARTNER_LU, plu_un_name, 56);
ZEPH_AT(DEFINE_PARTNER_LU, max_mc_ll_send_size, 64);
ZEPH_AT(DEFINE_PARTNER_LU, conv_security_ver, 68);
ZEPH_AT(DEFINE_PARTNER_LU, parallel_sess_supp, 69);
ZEPH_AT(DEFINE_PARTNER_LU, reserv5, 70);
ZEPH_AT(DEFINE_PARTNER_LU, default_routing_preference, 78);
ZEPH_AT(DEFINE_PARTNER_LU, num_of_alt_aliases, 79);
ZEPH_AT(DEFINE_PARTNER_LU, reserv6, 80);
ZEPH_ASSERT(sizeof(DEFINE_PARTNER_LU) == 112, "DEFINE_PARTNER_LU is 112 bytes");

ZEPH_AT(DEFINE_PARTNER_LU_ZEPH_OVERLAY, ip_address_mask, 0);
ZEPH_AT(DEFINE_PARTNER_LU_ZEPH_OVERLAY, partner_ip_addr, 4);
ZEPH_AT(DEFINE_PARTNER_LU_ZEPH_OVERLAY, partner_hostname, 8);
ZEPH_ASSERT(sizeof(DEFINE_PARTNER_LU_ZEPH_OVERLAY) == 228, "overlay is 228 bytes");
ZEPH_ASSERT(DEFINE_PARTNER_LU_SIZE(0) == 340, "partner LU block without aliases is 340 bytes");
ZEPH_ASSERT(DEFINE_PARTNER_LU_OVERLAY_OFFSET(255) == 2152, "overlay at 2152 for 255 aliases");

#undef ZEPH_HDR_AT
#undef ZEPH_AT
#undef ZEPH_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* ZEPHAPI_H */
