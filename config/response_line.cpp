// Classifying and splitting response-file lines.
#include <string.h>

#include "response_line.h"

int IsPassThroughLine(const char *lineText) {
    const char *p = lineText + strspn(lineText, RSP_SKIP_SET);
    return *p == '\0' || *p == '*' || *p == ';';
}

int SplitKeywordLine(const char *lineText, char *kw, size_t kwSize, char *val, size_t valSize) {
    kw[0] = '\0';
    val[0] = '\0';
    const char *start = lineText + strspn(lineText, RSP_SKIP_SET);
    size_t kwLen = strcspn(start, RSP_SKIP_SET "=");
    if (kwLen >= kwSize) return 1;
    memcpy(kw, start, kwLen);
    kw[kwLen] = '\0';

    const char *eq = strchr(start + kwLen, '=');
    if (!eq) return 0;
    const char *v = eq + 1 + strspn(eq + 1, RSP_SKIP_SET);
    if (*v == '\0') return 0;
    size_t valLen = strcspn(v, "\n");
    while (valLen > 0 && (v[valLen - 1] == ' ' || v[valLen - 1] == '\t'))
        --valLen;
    if (valLen >= valSize) return 1;
    memcpy(val, v, valLen);
    val[valLen] = '\0';
    return 0;
}

int IsUnwritableValue(const char *text) {
    if (strpbrk(text, "\r\n")) return 1;
    return text[strspn(text, " \t")] == '(';
}
