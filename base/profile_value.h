// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * profile_value.h - the value of one key in the text of the node's profile
 * QV.INI. The library's lookup and the stand-in node both read the profile
 * through this one routine, so the node shows the directory the library
 * uses. It takes no services: it only reads the text it is given.
 */
#ifndef ZEPH_BASE_PROFILE_VALUE_H
#define ZEPH_BASE_PROFILE_VALUE_H

#include <stddef.h>
#include <stdint.h>

/* Profile lookup results. The values are those of the node's own profile
   lookup, which its callers compare against: they never change. */
#define INI_OK 0u
#define INI_NO_PROFILE 47u   /* no QV.INI along DPATH */
#define INI_NO_KEY 48u       /* no key, no '=' after it, or an empty value */
#define INI_READ_FAILED 255u /* the profile cannot be read, or the value does not fit */

/* Size of the value buffer the start verb passes; also the size of every
   path the configuration code forms (at most 259 characters and a NUL for
   the profile, at most 260 and a NUL for the response files). */
#define ZEPH_PATH_MAX 260

/* Looks key (in capitals) up in the profile's text data[0..size): the
   first place where the key's text occurs in the upper-cased text counts,
   wherever it stands; lines end at a carriage return and a NUL ends the
   searched text. The value begins after the first '=' of that line, past
   blanks, keeps its own case and its trailing blanks. value must hold
   ZEPH_PATH_MAX bytes. INI_OK; INI_NO_KEY with value empty; or
   INI_READ_FAILED, value untouched, when the value does not fit (a value
   is never cut). */
uint32_t FindProfileValue(const char *data, size_t size, const char *key, char *value);

#endif /* ZEPH_BASE_PROFILE_VALUE_H */
