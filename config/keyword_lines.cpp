// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The keyword table at work on single lines: lookup, reading a value into
// the block, and formatting replaced and added lines from it.
#include <stdio.h>
#include <string.h>

#include "base/block_fields.h"

#include "base/ascii_text.h"
#include "config/keyword_lines.h"
#include "names/names.h"
#include "config/response_line.h"

namespace {

constexpr bool SameText(const char *a, const char *b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// "include" lines are never handled, so no row may take that spelling;
// every row's length must be that of its spelling; the top level holds
// only section openers, each opening a recognised section, and the user
// configuration; a recognised section holds no opener.
constexpr bool RowsAreSound() {
    for (const RSP_KEYWORD &row : rspKeywords) {
        if (SameText(row.spelling, "include")) return false;
        bool opener = row.kind == RSP_OPENS_SECTION;
        if (opener && row.opens == RSP_TOP_LEVEL) return false;
        if ((row.section == RSP_TOP_LEVEL) != (opener || row.kind == RSP_USER_CONFIG)) return false;
        size_t n = 0;
        while (row.spelling[n])
            ++n;
        if (n != row.length) return false;
    }
    return true;
}
static_assert(RowsAreSound(), "keyword rows: no \"include\", lengths match, sections sound");

} // namespace

const RSP_KEYWORD *FindKeyword(RSP_SECTION section, const char *kw, size_t len) {
    for (const RSP_KEYWORD &row : rspKeywords) {
        if (row.section != section || row.length != len || row.kind == RSP_ADDED_ONLY) continue;
        size_t i = 0;
        while (i < len &&
               AsciiUpper((unsigned char)kw[i]) == AsciiUpper((unsigned char)row.spelling[i]))
            ++i;
        if (i == len) return &row;
    }
    return nullptr;
}

static unsigned char *FieldOf(START_ZEPH *vcbP, const RSP_KEYWORD *row) {
    return reinterpret_cast<unsigned char *>(vcbP) + row->offset;
}
static const unsigned char *FieldOf(const START_ZEPH *vcbP, const RSP_KEYWORD *row) {
    return reinterpret_cast<const unsigned char *>(vcbP) + row->offset;
}

static uint16_t TimerOf(const START_ZEPH *vcbP, const RSP_KEYWORD *row) {
    uint16_t v;
    memcpy(&v, FieldOf(vcbP, row), sizeof v);
    return v;
}

// Fills a fixed field with val, cut to the width or padded with blanks.
static void CopyPadded(unsigned char *field, size_t width, const char *val) {
    size_t n = strlen(val);
    if (n > width) n = width;
    memset(field, ' ', width);
    memcpy(field, val, n);
}

uint16_t ConvertTimerValue(const char *val) {
    const char *p = val;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = n * 10u + (uint32_t)(*p - '0');
    if (negative) n = 0u - n;
    return (uint16_t)n;
}

void ReadKeywordValue(START_ZEPH *vcbP, const RSP_KEYWORD *row, const char *val) {
    switch (row->kind) {
    case RSP_FQ_NAME: {
        unsigned char ascii[sizeof vcbP->fqcp_name];
        static_assert(sizeof ascii >= ZEPH_FQ_NAME_LEN, "a name row is 17 bytes");
        CopyPadded(ascii, row->width, val);
        Asc2Bcd(FieldOf(vcbP, row), ascii, row->width);
        break;
    }
    case RSP_TEXT:
        CopyPadded(FieldOf(vcbP, row), row->width, val);
        break;
    case RSP_TIMER: {
        uint16_t v = ConvertTimerValue(val);
        memcpy(FieldOf(vcbP, row), &v, sizeof v);
        break;
    }
    default:
        break;
    }
}

// A NUL before the field's last character that is neither blank nor NUL
// would cut the written value short: such a field cannot be written.
static bool HoldsInnerNul(const unsigned char *field, size_t width) {
    return memchr(field, '\0', TrimmedFieldLength(field, width)) != nullptr;
}

// Length of what snprintf wrote, or -1 when it did not fit.
static int Fitted(int n, size_t outSize) {
    return (n < 0 || (size_t)n >= outSize) ? -1 : n;
}

// The value a text or name row writes, as a string in text (of at least
// width + 1 bytes); CONFIG_FAILED when it cannot be written.
static CONFIG_STATUS FieldText(const START_ZEPH *vcbP, const RSP_KEYWORD *row, char *text,
                               size_t size) {
    const unsigned char *field = FieldOf(vcbP, row);
    if (row->kind == RSP_FQ_NAME) {
        // All 17 characters, trailing blanks included.
        Bcd2Asc(reinterpret_cast<unsigned char *>(text), field, row->width);
        text[row->width] = '\0';
        if (HoldsInnerNul(reinterpret_cast<unsigned char *>(text), row->width))
            return CONFIG_FAILED;
    } else {
        if (HoldsInnerNul(field, row->width)) return CONFIG_FAILED;
        CopyTrimmedField(text, size, field, row->width);
    }
    return IsUnwritableValue(text) ? CONFIG_FAILED : CONFIG_OK;
}

int FormatKeywordLine(const START_ZEPH *vcbP, const RSP_KEYWORD *row, const char *spelling,
                      char *out, size_t outSize) {
    char text[ZEPH_SUFFIX_LEN + 1];
    switch (row->kind) {
    case RSP_FQ_NAME:
    case RSP_TEXT:
        if (row->width >= sizeof text || FieldText(vcbP, row, text, sizeof text) != CONFIG_OK)
            return -1;
        return Fitted(snprintf(out, outSize, "      %s = %s\n", spelling, text), outSize);
    case RSP_TIMER:
        return Fitted(snprintf(out, outSize, "      %s = %d\n", spelling, (int)TimerOf(vcbP, row)),
                      outSize);
    case RSP_FORCED:
        return Fitted(snprintf(out, outSize, "      %s = %s\n", spelling, row->fixedValue),
                      outSize);
    case RSP_USER_CONFIG:
        return Fitted(snprintf(out, outSize, "%s = %s\n", spelling, row->fixedValue), outSize);
    default:
        return -1;
    }
}

int FormatAddedLine(const START_ZEPH *vcbP, const RSP_KEYWORD *row, char *out, size_t outSize) {
    char text[ZEPH_SUFFIX_LEN + 1];
    if (!row->added) return -1;
    switch (row->kind) {
    case RSP_USER_CONFIG:
        return Fitted(snprintf(out, outSize, "%s = %s\n", row->added, row->fixedValue), outSize);
    case RSP_OPENS_SECTION:
        return Fitted(snprintf(out, outSize, "%s=(\n", row->added), outSize);
    case RSP_FQ_NAME:
    case RSP_TEXT:
        if (row->width >= sizeof text || FieldText(vcbP, row, text, sizeof text) != CONFIG_OK)
            return -1;
        return Fitted(snprintf(out, outSize, "      %s=%s\n", row->added, text), outSize);
    case RSP_TIMER:
        return Fitted(snprintf(out, outSize, "      %s=%d\n", row->added, (int)TimerOf(vcbP, row)),
                      outSize);
    case RSP_FORCED:
    case RSP_ADDED_ONLY:
        return Fitted(snprintf(out, outSize, "      %s=%s\n", row->added, row->fixedValue),
                      outSize);
    }
    return -1;
}
