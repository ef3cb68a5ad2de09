// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * utf8_sequence.h - where one well-formed UTF-8 character ends, for the
 * writers that escape text byte by byte (the trace's lines, zephctl's JSON).
 */
#ifndef ZEPH_BASE_UTF8_SEQUENCE_H
#define ZEPH_BASE_UTF8_SEQUENCE_H

#include <stddef.h>

/* Length of the well-formed UTF-8 sequence at s (at most n bytes, n > 0),
   0 when the byte there starts none: no stray continuation, no overlong
   form, no surrogate, nothing past U+10FFFF, no sequence cut by n. */
size_t Utf8SequenceLength(const unsigned char *s, size_t n);

#endif /* ZEPH_BASE_UTF8_SEQUENCE_H */
