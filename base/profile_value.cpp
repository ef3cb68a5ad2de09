// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// FindProfileValue: the value of one key in the text of the profile QV.INI.
//
// The key is searched, as the node's own tools do, in the upper-cased text:
// the first place where the key's text occurs counts, wherever it stands.
// The value itself keeps the case it has in the file, since a directory
// path is case-sensitive here.
#include "base/profile_value.h"

#include <string.h>

#include "base/ascii_text.h"

// First position in text[0..len) where key occurs in the upper-cased text.
static const char *FindUpperCased(const char *text, size_t len, const char *key) {
    size_t keyLen = strlen(key);
    if (keyLen > len) return nullptr;
    for (size_t i = 0; i + keyLen <= len; ++i) {
        size_t k = 0;
        while (k < keyLen && AsciiUpper((unsigned char)text[i + k]) == (unsigned char)key[k])
            ++k;
        if (k == keyLen) return text + i;
    }
    return nullptr;
}

// Looks the key up in the profile's text. Lines end at a carriage return;
// a NUL ends the searched text.
uint32_t FindProfileValue(const char *data, size_t size, const char *key, char *val) {
    const char *nul = (const char *)memchr(data, '\0', size);
    const char *end = nul ? nul : data + size;

    const char *hit = FindUpperCased(data, (size_t)(end - data), key);
    if (!hit) {
        val[0] = '\0';
        return INI_NO_KEY;
    }
    const char *cr = (const char *)memchr(hit, '\r', (size_t)(end - hit));
    const char *lineEnd = cr ? cr : end;
    const char *eq = (const char *)memchr(hit, '=', (size_t)(lineEnd - hit));
    if (!eq) {
        val[0] = '\0';
        return INI_NO_KEY;
    }
    const char *v = eq + 1;
    while (v < lineEnd && *v == ' ')
        ++v;
    size_t len = (size_t)(lineEnd - v);
    if (len == 0) { // an empty value names no directory
        val[0] = '\0';
        return INI_NO_KEY;
    }
    if (len >= ZEPH_PATH_MAX) return INI_READ_FAILED; // never cut
    memcpy(val, v, len);
    val[len] = '\0';
    return INI_OK;
}
