// The handled keywords of the recognised sections: reading their values
// into a START_ZEPH block and formatting their replacement lines from one.
#include <stdio.h>
#include <string.h>

#include "api/block_fields.h"

#include "ascii_text.h"
#include "keyword_table.h"
#include "names/names.h"
#include "response_line.h"

// Links keyword lines in a response file with the fields of a START_ZEPH block, in both
// directions. A lookup by section and keyword yields a table row, and that row's field kind then
// selects the branch that either stores a value in the block or formats a line from it. A timer
// row also carries a pointer to its member, so one branch serves all five timers; the other rows
// hold nullptr there and must not reach that branch. The added KORVEL section is formatted by line
// number, without the table. Formatters report 0 for a complete line and 1 for one that must not
// be used.
static const RSP_KEYWORD keywordTable[] = {
    {RSP_LOCAL_CP, "name", RSP_FQCP_NAME, nullptr},
    {RSP_LOCAL_CP, "cp_alias", RSP_CP_ALIAS, nullptr},
    {RSP_SNA_DEFAULTS, "default_routing_preference", RSP_ROUTING, nullptr},
    {RSP_KORVEL, "snasuffix", RSP_SNASUFFIX, nullptr},
    {RSP_KORVEL, "connwait_secs", RSP_TIMER, &START_ZEPH::conwait_secs},
    {RSP_KORVEL, "conn_retry_secs", RSP_TIMER, &START_ZEPH::connection_retry_secs},
    {RSP_KORVEL, "unacked_dg_retry_secs", RSP_TIMER, &START_ZEPH::unacked_dg_retry_secs},
    {RSP_KORVEL, "unsent_dg_retry_secs", RSP_TIMER, &START_ZEPH::unsent_dg_retry_secs},
    {RSP_KORVEL, "inactivity_timer_secs", RSP_TIMER, &START_ZEPH::inactivity_timer_secs},
};

// Section and keyword must both match, so "name" yields a row in RSP_LOCAL_CP and nullptr in
// RSP_KORVEL. The row lies in static storage and stays valid after the call.
const RSP_KEYWORD *FindSectionKeyword(RSP_SECTION section, const char *kw) {
    for (const RSP_KEYWORD &entry : keywordTable)
        if (entry.section == section && AsciiEqualNoCase(kw, entry.name)) return &entry;
    return nullptr;
}

// Fills a fixed field with val, cut to the width or padded with blanks.
static void CopyPadded(unsigned char *field, size_t width, const char *val) {
    size_t n = strlen(val);
    if (n > width) n = width;
    // Blanks go in first, then the value over them: "ABC" in a field of 8 becomes "ABC" and five
    // blanks. No terminator is stored, so readers must go by the width.
    memset(field, ' ', width);
    memcpy(field, val, n);
}

uint16_t ConvertTimerValue(const char *val) {
    const char *p = val;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    int negative = 0;
    // Takes a single sign: in "--5" the second '-' is no digit, so the result is 0.
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = n * 10u + (uint32_t)(*p - '0');
    if (negative) n = 0u - n;
    // Keeps the low 16 bits: "70000" gives 4464 and "-1" gives 65535.
    return (uint16_t)n;
}

void ReadKeywordValue(START_ZEPH *vcbP, const RSP_KEYWORD *entry, const char *val) {
    switch (entry->field) {
    case RSP_FQCP_NAME: {
        unsigned char ascii[sizeof vcbP->fqcp_name];
        // Padding comes before the conversion so that the fill blanks are converted along with the
        // name.
        CopyPadded(ascii, sizeof ascii, val);
        Asc2Bcd(vcbP->fqcp_name, ascii, sizeof ascii);
        break;
    }
    case RSP_CP_ALIAS:
        CopyPadded(vcbP->cp_alias, sizeof vcbP->cp_alias, val);
        break;
    case RSP_SNASUFFIX:
        CopyPadded(vcbP->domain_name_suffix, sizeof vcbP->domain_name_suffix, val);
        break;
    case RSP_TIMER:
        vcbP->*entry->timer = ConvertTimerValue(val);
        break;
    // The block has no field for this keyword, so the value read is dropped.
    case RSP_ROUTING:
        break;
    }
}

// A NUL before the field's last character that is neither blank nor NUL
// would cut the written value short: such a field cannot be written.
static int HoldsInnerNul(const unsigned char *field, size_t width) {
    // With "AB", NUL, "C" and blanks, n stops at 4 and the NUL at index 2 is found. With "AB"
    // followed only by NULs and blanks, n stops at 2 and the field passes, as does an entirely
    // blank one.
    size_t n = width;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    return memchr(field, '\0', n) != nullptr;
}

// "      keyword = text\n", refused when text would break the line.
static int FormatTextLine(char *out, size_t outSize, const char *spelling, const char *text) {
    if (IsUnwritableValue(text)) return 1;
    int n = snprintf(out, outSize, "      %s = %s\n", spelling, text);
    // snprintf returns the length the whole line needs, without its terminator. A result equal to
    // outSize therefore already means that the final newline was cut off.
    return (n < 0 || (size_t)n >= outSize) ? 1 : 0;
}

int FormatKeywordLine(const START_ZEPH *vcbP, const RSP_KEYWORD *entry, const char *spelling,
                      char *out, size_t outSize) {
    // Shared by three fields but sized by the suffix, so neither of the other two may be wider
    // than it.
    char text[sizeof vcbP->domain_name_suffix + 1];
    int n;
    switch (entry->field) {
    case RSP_FQCP_NAME:
        // All 17 characters, trailing blanks included.
        Bcd2Asc((unsigned char *)text, vcbP->fqcp_name, sizeof vcbP->fqcp_name);
        text[sizeof vcbP->fqcp_name] = '\0';
        // Checked after the conversion, because the test looks for ASCII blanks.
        if (HoldsInnerNul((const unsigned char *)text, sizeof vcbP->fqcp_name)) return 1;
        return FormatTextLine(out, outSize, spelling, text);
    case RSP_CP_ALIAS:
        if (HoldsInnerNul(vcbP->cp_alias, sizeof vcbP->cp_alias)) return 1;
        CopyTrimmedField(text, sizeof text, vcbP->cp_alias, sizeof vcbP->cp_alias);
        return FormatTextLine(out, outSize, spelling, text);
    case RSP_SNASUFFIX:
        if (HoldsInnerNul(vcbP->domain_name_suffix, sizeof vcbP->domain_name_suffix)) return 1;
        CopyTrimmedField(text, sizeof text, vcbP->domain_name_suffix,
                         sizeof vcbP->domain_name_suffix);
        return FormatTextLine(out, outSize, spelling, text);
    case RSP_TIMER:
        n = snprintf(out, outSize, "      %s = %d\n", spelling, (int)(vcbP->*entry->timer));
        break;
    case RSP_ROUTING:
        // Writes 1 whatever the input line or the block held.
        n = snprintf(out, outSize, "      %s = 1\n", spelling);
        break;
    default:
        return 1;
    }
    return (n < 0 || (size_t)n >= outSize) ? 1 : 0;
}

int FormatKorvelLine(const START_ZEPH *vcbP, int n, char *out, size_t outSize) {
    char suffix[sizeof vcbP->domain_name_suffix + 1];
    int len;
    switch (n) {
    case 0:
        len = snprintf(out, outSize, "KORVEL=(\n");
        break;
    case 1:
        // Must precede the trimmed copy, since a NUL inside the suffix would silently shorten the
        // string.
        if (HoldsInnerNul(vcbP->domain_name_suffix, sizeof vcbP->domain_name_suffix)) return 1;
        CopyTrimmedField(suffix, sizeof suffix, vcbP->domain_name_suffix,
                         sizeof vcbP->domain_name_suffix);
        if (IsUnwritableValue(suffix)) return 1;
        len = snprintf(out, outSize, "      SNASUFFIX=%s\n", suffix);
        break;
    case 2:
        len = snprintf(out, outSize, "      CRITICAL_WS=YES\n");
        break;
    case 3:
        len = snprintf(out, outSize, "      TCPWAIT_MINS=15\n");
        break;
    case 4:
        len = snprintf(out, outSize, "      CONNWAIT_SECS=%d\n", (int)vcbP->conwait_secs);
        break;
    case 5:
        len =
            snprintf(out, outSize, "      CONN_RETRY_SECS=%d\n", (int)vcbP->connection_retry_secs);
        break;
    case 6:
        len = snprintf(out, outSize, "      UNACKED_DG_RETRY_SECS=%d\n",
                       (int)vcbP->unacked_dg_retry_secs);
        break;
    case 7:
        len = snprintf(out, outSize, "      UNSENT_DG_RETRY_SECS=%d\n",
                       (int)vcbP->unsent_dg_retry_secs);
        break;
    case 8:
        len = snprintf(out, outSize, "      INACTIVITY_TIMER_SECS=%d\n",
                       (int)vcbP->inactivity_timer_secs);
        break;
    case 9:
        len = snprintf(out, outSize, "      NODE_TYPE=1\n");
        break;
    case 10:
        len = snprintf(out, outSize, ")\n");
        break;
    default:
        return -1;
    }
    return (len < 0 || (size_t)len >= outSize) ? 1 : 0;
}
