// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * keyword_table.h - the one table of the response-file keywords zeph acts
 * on: where each counts, what it maps to in a START_ZEPH block, how the
 * rewrite writes it and the line added when the file lacks it. Reading,
 * replacing, the added KORVEL section, the start verb's defaults and
 * comparison, and zephctl's field list all walk this table: a new keyword
 * is one row (and, for zephctl's start command, its option in
 * tools/zephctl/vocabulary/start_options.cpp, keyed by the field's name).
 *
 * Header only and free of library calls, so that zephctl can use it too.
 */
#ifndef ZEPH_KEYWORD_TABLE_H
#define ZEPH_KEYWORD_TABLE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "api/ZEPHAPI.h"

/* Timer defaults for fields a START_ZEPH request leaves 0, in seconds: the
   values the START_ZEPH block documents for its timer fields. */
#define ZEPH_DEFAULT_CONNECTION_RETRY_SECS 300u
#define ZEPH_DEFAULT_UNACKED_DG_RETRY_SECS 10u
#define ZEPH_DEFAULT_UNSENT_DG_RETRY_SECS 3u
#define ZEPH_DEFAULT_INACTIVITY_TIMER_SECS 30u
#define ZEPH_DEFAULT_CONWAIT_SECS 30u

/* Where a parse stands: at the top level (no recognised section open), or
   inside one of the recognised sections. */
typedef enum rsp_section { RSP_TOP_LEVEL, RSP_LOCAL_CP, RSP_SNA_DEFAULTS, RSP_KORVEL } RSP_SECTION;

typedef enum rsp_kind {
    RSP_OPENS_SECTION, /* top level: opens the section `opens` and marks it found */
    RSP_USER_CONFIG,   /* top level: marks the user configuration found; written as fixedValue */
    RSP_FQ_NAME,       /* 17 bytes EBCDIC, written in ASCII with its trailing blanks */
    RSP_TEXT,          /* ASCII, blank-filled; written trimmed */
    RSP_TIMER,         /* unsigned 16 bits, written in decimal */
    RSP_FORCED,        /* no field: the rewrite writes fixedValue, reading ignores it */
    RSP_ADDED_ONLY     /* no field: only a line of the added section, with fixedValue */
} RSP_KIND;

typedef struct rsp_keyword {
    RSP_SECTION section;  /* where the keyword counts */
    const char *spelling; /* lower case; matched whole, without regard to case */
    uint8_t length;       /* of spelling */
    RSP_KIND kind;
    RSP_SECTION opens;      /* RSP_OPENS_SECTION only */
    const char *fieldName;  /* the START_ZEPH member, or NULL */
    uint16_t offset, width; /* of that member */
    const char *fixedValue; /* RSP_USER_CONFIG, RSP_FORCED, RSP_ADDED_ONLY */
    const char *added;      /* spelling of the line added when missing, or NULL */
    uint16_t defaultValue;  /* RSP_TIMER: what a 0 in the request becomes */
} RSP_KEYWORD;

#define RSP_ROW_TOP(spelling, kind, opens, fixed, added)                                           \
    { RSP_TOP_LEVEL, spelling, sizeof spelling - 1, kind, opens, NULL, 0, 0, fixed, added, 0 }
#define RSP_ROW_FIELD(section, spelling, kind, member, added, def)                                 \
    {                                                                                              \
        section, spelling, sizeof spelling - 1, kind, RSP_TOP_LEVEL, #member,                      \
            offsetof(START_ZEPH, member), sizeof(((START_ZEPH *)0)->member), NULL, added, def      \
    }
#define RSP_ROW_FIXED(section, spelling, kind, fixed, added)                                       \
    { section, spelling, sizeof spelling - 1, kind, RSP_TOP_LEVEL, NULL, 0, 0, fixed, added, 0 }

/* The rows of a section in the order of its added lines: the KORVEL
   section added to a file without one holds the KORVEL rows that have an
   added spelling, in this order, between "KORVEL=(" and ")". */
inline constexpr RSP_KEYWORD rspKeywords[] = {
    RSP_ROW_TOP("qvusercfg", RSP_USER_CONFIG, RSP_TOP_LEVEL, "ZEPH", "QvUserCfg"),
    RSP_ROW_TOP("local_cp", RSP_OPENS_SECTION, RSP_LOCAL_CP, NULL, NULL),
    RSP_ROW_TOP("sna_defaults", RSP_OPENS_SECTION, RSP_SNA_DEFAULTS, NULL, NULL),
    RSP_ROW_TOP("korvel", RSP_OPENS_SECTION, RSP_KORVEL, NULL, "KORVEL"),

    RSP_ROW_FIELD(RSP_LOCAL_CP, "name", RSP_FQ_NAME, fqcp_name, NULL, 0),
    RSP_ROW_FIELD(RSP_LOCAL_CP, "cp_alias", RSP_TEXT, cp_alias, NULL, 0),

    RSP_ROW_FIXED(RSP_SNA_DEFAULTS, "default_routing_preference", RSP_FORCED, "1", NULL),

    RSP_ROW_FIELD(RSP_KORVEL, "snasuffix", RSP_TEXT, domain_name_suffix, "SNASUFFIX", 0),
    RSP_ROW_FIXED(RSP_KORVEL, "critical_ws", RSP_ADDED_ONLY, "YES", "CRITICAL_WS"),
    RSP_ROW_FIXED(RSP_KORVEL, "tcpwait_mins", RSP_ADDED_ONLY, "15", "TCPWAIT_MINS"),
    RSP_ROW_FIELD(RSP_KORVEL, "connwait_secs", RSP_TIMER, conwait_secs, "CONNWAIT_SECS",
                  ZEPH_DEFAULT_CONWAIT_SECS),
    RSP_ROW_FIELD(RSP_KORVEL, "conn_retry_secs", RSP_TIMER, connection_retry_secs,
                  "CONN_RETRY_SECS", ZEPH_DEFAULT_CONNECTION_RETRY_SECS),
    RSP_ROW_FIELD(RSP_KORVEL, "unacked_dg_retry_secs", RSP_TIMER, unacked_dg_retry_secs,
                  "UNACKED_DG_RETRY_SECS", ZEPH_DEFAULT_UNACKED_DG_RETRY_SECS),
    RSP_ROW_FIELD(RSP_KORVEL, "unsent_dg_retry_secs", RSP_TIMER, unsent_dg_retry_secs,
                  "UNSENT_DG_RETRY_SECS", ZEPH_DEFAULT_UNSENT_DG_RETRY_SECS),
    RSP_ROW_FIELD(RSP_KORVEL, "inactivity_timer_secs", RSP_TIMER, inactivity_timer_secs,
                  "INACTIVITY_TIMER_SECS", ZEPH_DEFAULT_INACTIVITY_TIMER_SECS),
    RSP_ROW_FIXED(RSP_KORVEL, "node_type", RSP_ADDED_ONLY, "1", "NODE_TYPE"),
};

#undef RSP_ROW_TOP
#undef RSP_ROW_FIELD
#undef RSP_ROW_FIXED

#define RSP_KEYWORD_COUNT (sizeof rspKeywords / sizeof rspKeywords[0])

/* 1 when the row maps to a field of the block (read, compared, offered). */
constexpr bool RspHasField(const RSP_KEYWORD *row) {
    return row->fieldName != NULL;
}

#endif /* ZEPH_KEYWORD_TABLE_H */
