/*
 * block_fields.h - the two field rules every verb shares: a name or alias
 * field is empty when it holds only blanks and NULs, and a field becomes a
 * string by dropping its trailing blanks and NULs.
 */
#ifndef ZEPH_BASE_BLOCK_FIELDS_H
#define ZEPH_BASE_BLOCK_FIELDS_H

#include <stddef.h>

/* 1 when each of the width bytes is a blank or a NUL. */
int IsBlankField(const unsigned char *field, size_t width);

/* Length of the field without its trailing blanks and NULs. */
size_t TrimmedFieldLength(const unsigned char *field, size_t width);

/* Copies the field into dst as a string without its trailing blanks and
   NULs (inner ones stay); cut to fit dstSize, which callers size so that
   it never has to be. */
void CopyTrimmedField(char *dst, size_t dstSize, const unsigned char *field, size_t width);

#endif /* ZEPH_BASE_BLOCK_FIELDS_H */
