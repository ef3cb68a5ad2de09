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

const char *SkipLeadingBlanks(const char *lineText) {
    const char *p = lineText;
    while (IsRspSkipChar(*p)) // the NUL is no skip character
        ++p;
    return p;
}

const char *FindLineEnd(const char *lineText, const char *first) {
    const char *nl;
    if (*first == '\0')
        nl = (first > lineText && first[-1] == '\n') ? first - 1 : nullptr;
    else
        nl = strchr(first, '\n');
    return (nl && nl[1] == '\0') ? nl : nullptr;
}

int SplitKeywordLine(const char *first, const char *lineEnd, char *kw, size_t kwSize, char *val,
                     size_t valSize) {
    kw[0] = '\0';
    val[0] = '\0';
    const char *p = first;
    while (!(rspCharClass[(unsigned char)*p] & RSP_KEYWORD_END)) // the '\n' ends it at the latest
        ++p;
    size_t kwLen = (size_t)(p - first);
    if (kwLen >= kwSize) return 1;
    memcpy(kw, first, kwLen);
    kw[kwLen] = '\0';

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
