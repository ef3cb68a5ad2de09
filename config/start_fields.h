// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * start_fields.h - the START_ZEPH fields a response file carries, as the
 * keyword table maps them: what a tool offers as the request's fields,
 * without the table's parsing rows.
 */
#ifndef ZEPH_START_FIELDS_H
#define ZEPH_START_FIELDS_H

#include <stddef.h>
#include <stdint.h>

typedef enum start_field_kind {
    START_FIELD_FQ_NAME, /* 17 bytes EBCDIC */
    START_FIELD_TEXT,    /* ASCII, blank-filled */
    START_FIELD_TIMER,   /* unsigned 16 bits; 0 takes defaultValue */
} START_FIELD_KIND;

typedef struct start_field {
    const char *name; /* the START_ZEPH member */
    START_FIELD_KIND kind;
    uint16_t offset, width; /* of that member */
    uint16_t defaultValue;  /* START_FIELD_TIMER: what a 0 in the request becomes */
} START_FIELD;

/* The fields in the keyword table's order; *count receives how many. */
const START_FIELD *StartRequestFields(size_t *count);

#endif /* ZEPH_START_FIELDS_H */
