/*
 * keyword_table.h - the keywords a response-file parse acts on inside the
 * LOCAL_CP, SNA_DEFAULTS and KORVEL sections, the START_ZEPH field each
 * maps to, and the appended KORVEL section.
 */
#ifndef ZEPH_KEYWORD_TABLE_H
#define ZEPH_KEYWORD_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "ZEPHAPI.h"

typedef enum rsp_section { RSP_LOCAL_CP, RSP_SNA_DEFAULTS, RSP_KORVEL } RSP_SECTION;

typedef enum rsp_field {
    RSP_FQCP_NAME, /* fqcp_name, 17 bytes EBCDIC */
    RSP_CP_ALIAS,  /* cp_alias, 8 bytes ASCII */
    RSP_ROUTING,   /* no field: the rewrite forces 1 */
    RSP_SNASUFFIX, /* domain_name_suffix, 220 bytes ASCII */
    RSP_TIMER      /* one of the five 16-bit timers */
} RSP_FIELD;

typedef struct rsp_keyword {
    RSP_SECTION section;
    const char *name; /* compared without regard to case */
    RSP_FIELD field;
    uint16_t START_ZEPH::*timer; /* RSP_TIMER only */
} RSP_KEYWORD;

/* The handled keyword kw of section, or NULL. */
const RSP_KEYWORD *FindSectionKeyword(RSP_SECTION section, const char *kw);

/* Read mode: puts val into the block's field for entry. */
void ReadKeywordValue(START_ZEPH *vcbP, const RSP_KEYWORD *entry, const char *val);

/* Rewrite mode: formats the replacement line for entry into out, with the
   keyword as spelled in the input. 0 done; 1 when the block's value cannot
   be written as one line or the line does not fit out. */
int FormatKeywordLine(const START_ZEPH *vcbP, const RSP_KEYWORD *entry, const char *spelling,
                      char *out, size_t outSize);

/* Formats line n (from 0) of the KORVEL section that is appended when the
   file has none. 0 done; 1 when the suffix cannot be written or the line
   does not fit; -1 past the last line. */
int FormatKorvelLine(const START_ZEPH *vcbP, int n, char *out, size_t outSize);

/* Converts a value as the standard atoi does (leading white space, a sign,
   digits up to the first non-digit, 0 without digits) and keeps the low
   16 bits; overlong digit runs wrap instead of overflowing. */
uint16_t ConvertTimerValue(const char *val);

#endif /* ZEPH_KEYWORD_TABLE_H */
