// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * block_fields.h - what every verb shares about its block: how its return
 * codes are set, and the two field rules: a name or alias field is empty
 * when it holds only blanks and NULs, and a field becomes a string by
 * dropping its trailing blanks and NULs.
 */
#ifndef ZEPH_BASE_BLOCK_FIELDS_H
#define ZEPH_BASE_BLOCK_FIELDS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Offsets of the two return codes in every verb control block: the
   common header and the node's APPC header put them at the same bytes
   (ZEPHAPI.h; return_codes_check.cpp asserts it). */
#define ZEPH_PRIMARY_RC_OFFSET 8
#define ZEPH_SECONDARY_RC_OFFSET 12

/* Sets both return codes of a verb control block of any verb: the one
   way the library reports in a block. */
void SetReturnCodes(void *vcb, uint16_t primaryRc, uint32_t secondaryRc);

/* True when each of the width bytes is a blank or a NUL. */
bool IsBlankField(const unsigned char *field, size_t width);

/* Length of the field without its trailing blanks and NULs. */
size_t TrimmedFieldLength(const unsigned char *field, size_t width);

/* Copies the field into dst as a string without its trailing blanks and
   NULs (inner ones stay); cut to fit dstSize, which callers size so that
   it never has to be. */
void CopyTrimmedField(char *dst, size_t dstSize, const unsigned char *field, size_t width);

#endif /* ZEPH_BASE_BLOCK_FIELDS_H */
