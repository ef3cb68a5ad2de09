// GetINIValue: the value of one key in the node's profile QV.INI.
//
// The profile is read whole and the key is searched, as the node's own
// tools do, in its upper-cased text: the first place where the key's text
// occurs counts, wherever it stands. The value itself keeps the case it
// has in the file, since a directory path is case-sensitive here.
#include <string.h>

#include "base/ascii_text.h"
#include "config/config.h"
#include "node/services.h"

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
static uint32_t FindProfileValue(const char *data, size_t size, const char *key, char *val) {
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

uint32_t GetINIValue(const char *keyword, char *value) {
    if (!keyword || !value) return INI_READ_FAILED;
    const ZEPH_SERVICES *svc = GetServices();

    char profilePath[ZEPH_PATH_MAX];
    int found = svc->find_on_path(svc->context, "DPATH", "QV.INI", profilePath, sizeof profilePath);
    if (found == SVC_PATH_TOO_LONG) return INI_READ_FAILED; // never the next entry's
    if (found != SVC_PATH_FOUND) return INI_NO_PROFILE;
    profilePath[sizeof profilePath - 1] = '\0';

    char *data = nullptr;
    size_t size = 0;
    if (svc->read_whole_file(svc->context, profilePath, ZEPH_PROFILE_MAX_SIZE, &data, &size) != 0)
        return INI_READ_FAILED;
    if (!data) return INI_READ_FAILED;
    uint32_t rc = FindProfileValue(data, size, keyword, value);
    svc->release_buffer(svc->context, data);
    return rc;
}
