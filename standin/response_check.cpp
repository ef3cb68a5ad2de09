// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// QVSETUP.EXE's check of a response file: its lines, its sections and the
// control point's name, as the node reads them.
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <strings.h>

#include "names/names.h"
#include "standin/node_codes.h"
#include "standin/node_home.h"
#include "standin/response_check.h"

// Characters of a line before its line end.
static const size_t maxLineLen = 383;

static void Fail(RESPONSE_CHECK *check, int result, uint32_t line, const char *format, ...) {
    check->result = result;
    check->line = line;
    va_list args;
    va_start(args, format);
    vsnprintf(check->message, sizeof check->message, format, args);
    va_end(args);
}

// Reads one line without its line end (LF, or CR LF) into buf. 1 when a
// line was read, 0 at the end of the file, -1 on a malformed line (fault
// in *why), -2 on a read error.
static int ReadLine(FILE *file, char *buf, size_t *len, const char **why) {
    size_t n = 0;
    int c;
    while ((c = getc(file)) != EOF) {
        if (c == '\n') {
            if (n > 0 && buf[n - 1] == '\r') --n;
            if (n > maxLineLen) {
                *why = "line longer than 383 characters";
                return -1;
            }
            buf[n] = '\0';
            *len = n;
            return 1;
        }
        if (c == '\0') {
            *why = "NUL byte in line";
            return -1;
        }
        // One more than the limit, for the CR of a CR LF.
        if (n > maxLineLen) {
            *why = "line longer than 383 characters";
            return -1;
        }
        buf[n++] = (char)c;
    }
    if (ferror(file)) return -2;
    if (n > 0) {
        *why = "last line has no line end";
        return -1;
    }
    return 0;
}

static bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// The keyword and the value of a keyword line; false for a blank or a
// comment line.
static bool SplitLine(const char *line, char *keyword, char *value) {
    const char *p = line;
    while (IsSpace(*p))
        ++p;
    if (*p == '\0' || *p == '*' || *p == ';') return false;
    size_t k = 0;
    while (*p && !IsSpace(*p) && *p != '=')
        keyword[k++] = *p++;
    keyword[k] = '\0';
    value[0] = '\0';
    const char *eq = strchr(p, '=');
    if (!eq) return true;
    const char *v = eq + 1;
    while (IsSpace(*v))
        ++v;
    size_t len = strlen(v);
    while (len > 0 && IsSpace(v[len - 1]))
        --len;
    memcpy(value, v, len);
    value[len] = '\0';
    return true;
}

// 0 when value is a fully qualified name without wildcards.
static int CheckCpName(const char *value) {
    size_t len = strlen(value);
    if (len > 17 || strchr(value, '*')) return 1;
    unsigned char name[17], netId[8], cpName[8];
    memset(name, ' ', sizeof name);
    memcpy(name, value, len);
    return ParseFqName(name, netId, cpName);
}

void CheckResponseFile(FILE *file, RESPONSE_CHECK *check) {
    memset(check, 0, sizeof *check);
    char line[maxLineLen + 2], keyword[maxLineLen + 2], value[maxLineLen + 2];
    int level = 0;
    bool inLocalCp = false, inSnaDefaults = false, inKorvel = false;
    bool foundLocalCp = false, foundSnaDefaults = false, foundKorvel = false, foundName = false;
    uint32_t number = 0, localCpLine = 0;
    for (;;) {
        size_t len = 0;
        const char *why = "";
        int got = ReadLine(file, line, &len, &why);
        ++number;
        if (got == -2) return Fail(check, SETUP_EXIT_UNREADABLE, 0, "read error");
        if (got == -1) return Fail(check, SETUP_EXIT_MALFORMED, number, "%s", why);
        if (got == 0) break;
        if (!SplitLine(line, keyword, value)) continue;
        bool closes = keyword[0] == ')';
        if (strcasecmp(keyword, "include") == 0) {
            // Passed on as it stands; only its nesting counts.
        } else if (inLocalCp) {
            if (strcasecmp(keyword, "name") == 0) {
                if (CheckCpName(value) != 0)
                    return Fail(check, SETUP_EXIT_BAD_LOCAL_CP, number,
                                "LOCAL_CP NAME \"%.40s\" is not a fully qualified name", value);
                foundName = true;
            } else if (closes && level == 1) {
                inLocalCp = false;
            }
        } else if (inSnaDefaults) {
            if (closes && level == 1) inSnaDefaults = false;
        } else if (inKorvel) {
            if (closes && level == 1) inKorvel = false;
        } else if (level == 0) {
            if (strcasecmp(keyword, "local_cp") == 0) {
                inLocalCp = foundLocalCp = true;
                localCpLine = number;
            } else if (strcasecmp(keyword, "sna_defaults") == 0) {
                inSnaDefaults = foundSnaDefaults = true;
            } else if (strcasecmp(keyword, "korvel") == 0) {
                inKorvel = foundKorvel = true;
            }
        }
        if (value[0] == '(') {
            ++level;
        } else if (closes && --level < 0) {
            return Fail(check, SETUP_EXIT_MALFORMED, number, "')' closes no open section");
        }
    }
    if (level != 0)
        return Fail(check, SETUP_EXIT_MALFORMED, 0, "%d section(s) not closed at end of file",
                    level);
    if (!foundLocalCp) return Fail(check, SETUP_EXIT_BAD_LOCAL_CP, 0, "no LOCAL_CP section");
    if (!foundName)
        return Fail(check, SETUP_EXIT_BAD_LOCAL_CP, localCpLine, "LOCAL_CP section has no NAME");
    if (!foundKorvel) return Fail(check, SETUP_EXIT_NO_KORVEL, 0, "no KORVEL section");
    if (!foundSnaDefaults)
        return Fail(check, SETUP_EXIT_WARNINGS, 0, "warning: no SNA_DEFAULTS section");
    check->result = NODE_EXIT_OK;
}

int CheckSetupResponseFile(const char *path, char *message, size_t size) {
    if (size) message[0] = '\0';
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        if (size) snprintf(message, size, "%s: %s", path ? path : "", strerror(errno));
        return SETUP_EXIT_UNREADABLE;
    }
    RESPONSE_CHECK check;
    CheckResponseFile(f, &check);
    fclose(f);
    if (check.result != 0 && size) {
        if (check.line)
            snprintf(message, size, "line %u: %s", check.line, check.message);
        else
            snprintf(message, size, "%s", check.message);
    }
    return check.result;
}
