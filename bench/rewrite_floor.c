// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * zeph_rewrite_floor: the floor for the response-file rewrite. It makes
 * the benchmarks' edit (the values of bench/start_block.h) with the
 * fastest plain technique: reads of 1 MiB, memchr for each line end, the
 * unchanged lines written straight from the input buffer in runs as long
 * as a read, only replaced lines formatted; then fsync, rename over
 * ZEPH.RSP and fsync of the directory, as the library does.
 *
 *   zeph_rewrite_floor INPUT.RSP OUTDIR     writes OUTDIR/ZEPH.RSP
 *
 * It tracks nesting and sections as the library does, but checks no
 * format rule (line length, NUL bytes) beyond what the edit needs, and
 * assumes CR LF line ends (a bare LF is written as it is). bench/compare-rewrite
 * checks that its output equals the library's before timing it.
 * Exit status 0 done, 1 failure, 2 usage.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define CHUNK (1u << 20)
#define MAX_LINE 385

enum { TOP, LOCAL_CP, SNA_DEFAULTS, KORVEL };

struct edit {
    int section;
    const char *spelling; /* lower case */
    const char *value;
};

/* What bench/start_block.h puts in; the name keeps its trailing blanks. */
static const struct edit edits[] = {
    {LOCAL_CP, "name", "NETA.ZEPHCP01    "},
    {LOCAL_CP, "cp_alias", "ZEPHCP01"},
    {SNA_DEFAULTS, "default_routing_preference", "1"},
    {KORVEL, "snasuffix", "zeph.example.net"},
    {KORVEL, "connwait_secs", "45"},
    {KORVEL, "conn_retry_secs", "600"},
    {KORVEL, "unacked_dg_retry_secs", "12"},
    {KORVEL, "unsent_dg_retry_secs", "4"},
    {KORVEL, "inactivity_timer_secs", "240"},
};

static int outFd = -1;

static int WriteAll(const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(outFd, p, n);
        if (w < 0) return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

static int SameNoCase(const char *a, size_t n, const char *lower) {
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != lower[i] || !lower[i]) return 0;
    }
    return lower[n] == '\0';
}

static int section = TOP, level = 0;
static int foundUserCfg = 0, foundKorvel = 0;

/* Handles one line [p, nl]; returns the replacement's length in repl, or
   0 when the line stays; -1 on a nesting fault. */
static int Line(const char *p, const char *nl, char *repl) {
    const char *f = p;
    while (*f == ' ' || *f == '\t')
        ++f;
    if (f == nl || *f == '\r' || *f == '*' || *f == ';') return 0;
    const char *eq = memchr(f, '=', (size_t)(nl - f));
    const char *v = eq ? eq + 1 : nl;
    while (v < nl && (*v == ' ' || *v == '\t'))
        ++v;
    int opens = v < nl && *v == '(';
    int n = 0;
    if (section != TOP || level == 0) {
        const char *k = f;
        while (k < nl && *k != ' ' && *k != '\t' && *k != '=' && *k != '\r')
            ++k;
        size_t kl = (size_t)(k - f);
        if (section == TOP) {
            if (SameNoCase(f, kl, "local_cp"))
                section = LOCAL_CP;
            else if (SameNoCase(f, kl, "sna_defaults"))
                section = SNA_DEFAULTS;
            else if (SameNoCase(f, kl, "korvel"))
                section = KORVEL, foundKorvel = 1;
            else if (SameNoCase(f, kl, "qvusercfg")) {
                foundUserCfg = 1;
                n = snprintf(repl, MAX_LINE, "%.*s = ZEPH\r\n", (int)kl, f);
            }
        } else {
            int hit = 0;
            for (size_t i = 0; i < sizeof edits / sizeof edits[0]; ++i) {
                if (edits[i].section != section || !SameNoCase(f, kl, edits[i].spelling)) continue;
                n = snprintf(repl, MAX_LINE, "      %.*s = %s\r\n", (int)kl, f, edits[i].value);
                hit = 1;
                break;
            }
            if (!hit && *f == ')' && level == 1) section = TOP;
        }
    }
    if (opens)
        ++level;
    else if (*f == ')' && --level < 0)
        return -1;
    return n;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: zeph_rewrite_floor INPUT.RSP OUTDIR\n");
        return 2;
    }
    char tmp[4096], out[4096];
    if (snprintf(tmp, sizeof tmp, "%s/ZEPHfloorXXXXXX", argv[2]) >= (int)sizeof tmp ||
        snprintf(out, sizeof out, "%s/ZEPH.RSP", argv[2]) >= (int)sizeof out)
        return 1;
    int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    outFd = mkstemp(tmp);
    char *buf = malloc(CHUNK + MAX_LINE);
    if (in < 0 || outFd < 0 || !buf) return 1;

    size_t have = 0; /* bytes in buf, a partial line first */
    for (;;) {
        ssize_t got = read(in, buf + have, CHUNK + MAX_LINE - have);
        if (got < 0) return 1;
        if (got == 0) break;
        have += (size_t)got;
        const char *p = buf, *end = buf + have, *run = buf;
        const char *nl;
        while ((nl = memchr(p, '\n', (size_t)(end - p))) != NULL) {
            char repl[MAX_LINE];
            int n = Line(p, nl, repl);
            if (n < 0) return 1;
            if (n > 0) {
                if (WriteAll(run, (size_t)(p - run)) != 0 || WriteAll(repl, (size_t)n) != 0)
                    return 1;
                run = nl + 1;
            }
            p = nl + 1;
        }
        if (WriteAll(run, (size_t)(p - run)) != 0) return 1;
        have = (size_t)(end - p);
        memmove(buf, p, have);
    }
    if (have > 0 || level != 0) return 1; /* the last line without its end */
    if (!foundUserCfg && WriteAll("QvUserCfg = ZEPH\r\n", 18) != 0) return 1;
    if (!foundKorvel) return 1; /* the generated files all have one */
    if (fsync(outFd) != 0 || close(outFd) != 0 || rename(tmp, out) != 0) return 1;
    int dir = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    close(in);
    free(buf);
    return 0;
}
