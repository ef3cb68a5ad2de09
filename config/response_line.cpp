// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Classifying and splitting response-file lines.
#include <string.h>

#include "config/response_line.h"

// One table lookup per character keeps the scans free of compare chains.
#define S (RSP_SKIP | RSP_KEYWORD_END)
#define E RSP_KEYWORD_END
const unsigned char rspCharClass[256] = {
    E, 0, 0, 0, 0, 0, 0, 0, 0, S, S, 0, 0, 0, 0, 0, // NUL, tab, line feed
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    S, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // blank
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E, 0, 0, // '='
};
#undef S
#undef E

CONFIG_STATUS CopyValue(const char *v, const char *lineEnd, char *val, size_t size) {
    val[0] = '\0';
    if (v >= lineEnd) return CONFIG_OK;
    const char *valEnd = lineEnd;
    while (valEnd[-1] == ' ' || valEnd[-1] == '\t') // v itself is neither
        --valEnd;
    size_t n = (size_t)(valEnd - v);
    if (n >= size) return CONFIG_FAILED;
    memcpy(val, v, n);
    val[n] = '\0';
    return CONFIG_OK;
}

bool IsUnwritableValue(const char *text) {
    if (strpbrk(text, "\r\n")) return true;
    return text[strspn(text, " \t")] == '(';
}
