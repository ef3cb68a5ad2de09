// Classifying and splitting response-file lines. Plain loops: the runs
// scanned here are a few characters long, and this is done for every line.
#include <string.h>

#include "response_line.h"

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

int SplitKeywordLine(const char *first, const char *lineEnd, char *kw, size_t kwSize, char *val,
                     size_t valSize) {
    kw[0] = '\0';
    val[0] = '\0';
    // Scanned and copied in one go; the '\n' ends the keyword at the latest.
    const char *p = first;
    char *k = kw, *kwLast = kw + kwSize - 1;
    while (!(rspCharClass[(unsigned char)*p] & RSP_KEYWORD_END)) {
        if (k == kwLast) return 1;
        *k++ = *p++;
    }
    *k = '\0';

    const char *eq = (const char *)memchr(p, '=', (size_t)(lineEnd - p));
    if (!eq) return 0;
    const char *v = eq + 1;
    while (v < lineEnd && IsRspSkipChar(*v))
        ++v;
    if (v >= lineEnd) return 0;
    const char *valEnd = lineEnd;
    while (valEnd[-1] == ' ' || valEnd[-1] == '\t') // v itself is neither
        --valEnd;
    size_t valLen = (size_t)(valEnd - v);
    if (valLen >= valSize) return 1;
    memcpy(val, v, valLen);
    val[valLen] = '\0';
    return 0;
}

int IsUnwritableValue(const char *text) {
    if (strpbrk(text, "\r\n")) return 1;
    return text[strspn(text, " \t")] == '(';
}
