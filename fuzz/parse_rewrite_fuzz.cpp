// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the response-file rewriter. The input gives a START_ZEPH
// block (raw, or with clean text fields) and, after it, the response file
// IN.RSP, written into a scratch configuration directory that also holds an
// earlier ZEPH.RSP. The rewrite runs with the real file services, except
// that the flush to disk and the directory sync are left out for speed.
// After every rewrite:
// - the block is unchanged but for the codes, which are untouched or
//   PRC_ZEPH_FAILURE/SRC_CONFIG_FAILED;
// - a failure leaves the earlier ZEPH.RSP byte-identical;
// - no rewrite leaves a temporary file;
// - a success leaves a ZEPH.RSP whose every line ends in CR LF, with one
//   line per input line plus the user-configuration line and the 11 KORVEL
//   lines where the input had none;
// - with a clean block, the rewrite succeeds exactly when a read of the same
//   input does (unless a handled line opens a nesting level, which a
//   rewrite refuses), and reading the new ZEPH.RSP back gives the block's
//   values;
// - the same file behind comment lines that put it across the 64 KiB mark
//   of the stream buffers is rewritten alike: the same outcome, and the
//   same output behind the same comment lines;
// - no descriptor is left open.
#include <stdio.h>

#include <string>

#include "config/config.h"
#include "fuzz/fuzz_support.h"
#include "services/services.h"
#include "fuzz/start_block.h"

namespace {

std::string configDir;
const char oldZephRsp[] = "* the earlier ZEPH.RSP\r\nQvUserCfg = OLD\r\n";

int FlushOnly(void *, FILE *f) {
    return fflush(f) == 0 ? 0 : -1;
}
int RenameOnly(void *, const char *src, const char *dst) {
    return rename(src, dst) == 0 ? 0 : -1;
}

ZEPH_SERVICES services;

size_t CountLines(const std::string &text) {
    size_t n = 0;
    for (char c : text)
        if (c == '\n') ++n;
    return n;
}

// Every '\n' has a '\r' before it and the text ends with one.
bool CrLfLines(const std::string &text) {
    if (text.empty() || text.back() != '\n') return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    return true;
}

// Text fields as a read gives them back: trailing NULs become blanks.
void NormaliseTrailing(unsigned char *f, size_t n) {
    while (n > 0 && (f[n - 1] == ' ' || f[n - 1] == '\0'))
        f[--n] = ' ';
}

void NormaliseFqName(unsigned char *ebcdic) {
    unsigned char ascii[ZEPH_FQ_NAME_LEN];
    Bcd2Asc(ascii, ebcdic, sizeof ascii);
    NormaliseTrailing(ascii, sizeof ascii);
    Asc2Bcd(ebcdic, ascii, sizeof ascii);
}

// A rewrite refuses to replace a handled line whose value opens a nesting
// level (its replacement would open none and leave the file unbalanced),
// so such input may fail in rewrite mode where it reads fine. True when
// some line of text looks like one (a superset: the section is not looked at).
bool HasHandledKeywordOpeningLevel(const std::string &text) {
    static const char *const handled[] = {"name",
                                          "cp_alias",
                                          "snasuffix",
                                          "connwait_secs",
                                          "conn_retry_secs",
                                          "unacked_dg_retry_secs",
                                          "unsent_dg_retry_secs",
                                          "inactivity_timer_secs",
                                          "default_routing_preference",
                                          "qvusercfg"};
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string ln =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        size_t k = ln.find_first_not_of(" \t");
        if (k == std::string::npos) continue;
        size_t kEnd = ln.find_first_of(" \t=", k);
        std::string kw = ln.substr(k, kEnd == std::string::npos ? std::string::npos : kEnd - k);
        for (char &c : kw)
            if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        size_t eq = kEnd == std::string::npos ? std::string::npos : ln.find('=', kEnd);
        if (eq == std::string::npos) continue;
        size_t v = ln.find_first_not_of(" \t", eq + 1);
        if (v == std::string::npos || ln[v] != '(') continue;
        for (const char *h : handled)
            if (kw == h) return true;
    }
    return false;
}

bool ReadSucceeds(const char *config, START_ZEPH *into) {
    into->primary_rc = 0;
    into->secondary_rc = 0;
    ParseConfig(into, configDir.c_str(), config, RSP_READ, nullptr);
    return into->primary_rc == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    configDir = FuzzScratchDir();
    services = *GetDefaultServices();
    services.flush_to_disk = FlushOnly;
    services.replace_file = RenameOnly;
    SetServices(&services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzReader in(data, size);
    bool clean = !(in.Byte() & 1);
    START_ZEPH block;
    FuzzStartBlock(in, &block, clean);
    block.primary_rc = 0;
    block.secondary_rc = 0;
    std::string text = in.Rest();

    FUZZ_CHECK(FuzzWriteFile(configDir + "/IN.RSP", text));
    FUZZ_CHECK(FuzzWriteFile(configDir + "/ZEPH.RSP", oldZephRsp));

    START_ZEPH written = block;
    int fds = FuzzCountFds();
    RSP_PARSE_RESULT rewrite;
    memset(&rewrite, 0, sizeof rewrite);
    ParseConfig(&written, configDir.c_str(), "IN", RSP_REWRITE, &rewrite);
    FUZZ_CHECK(FuzzCountFds() == fds);
    int hadUserCfg = rewrite.foundQvUserCfg, hadKorvel = rewrite.foundKorvel;

    bool ok = written.primary_rc == 0;
    if (ok)
        FUZZ_CHECK(written.secondary_rc == 0);
    else
        FUZZ_CHECK(written.primary_rc == PRC_ZEPH_FAILURE &&
                   written.secondary_rc == SRC_CONFIG_FAILED);
    START_ZEPH masked = written;
    masked.primary_rc = 0;
    masked.secondary_rc = 0;
    FUZZ_CHECK(memcmp(&masked, &block, sizeof block) == 0);

    std::string out;
    FUZZ_CHECK(FuzzReadFile(configDir + "/ZEPH.RSP", &out));
    // Success or failure, the temporary file is gone.
    FUZZ_CHECK(FuzzListDir(configDir.c_str()) == (std::vector<std::string>{"IN.RSP", "ZEPH.RSP"}));
    if (!ok) {
        FUZZ_CHECK(out == oldZephRsp);
    } else {
        FUZZ_CHECK(strcmp(rewrite.outputFileName, (configDir + "/ZEPH.RSP").c_str()) == 0);
        FUZZ_CHECK(CrLfLines(out));
        FUZZ_CHECK(CountLines(out) ==
                   CountLines(text) + (hadUserCfg ? 0 : 1) + (hadKorvel ? 0 : 11));
    }

    // Across the stream buffers' turn, for reading and for writing.
    std::string filler = FuzzBoundaryFiller(3 + (size + (size ? data[0] : 0)) % 397);
    FUZZ_CHECK(FuzzWriteFile(configDir + "/FAR.RSP", filler + text));
    FUZZ_CHECK(FuzzWriteFile(configDir + "/ZEPH.RSP", oldZephRsp));
    START_ZEPH farBlock = block;
    ParseConfig(&farBlock, configDir.c_str(), "FAR", RSP_REWRITE, nullptr);
    FUZZ_CHECK(farBlock.primary_rc == written.primary_rc);
    std::string farOut;
    FUZZ_CHECK(FuzzReadFile(configDir + "/ZEPH.RSP", &farOut));
    FUZZ_CHECK(farOut == (ok ? filler + out : std::string(oldZephRsp)));

    if (clean) {
        START_ZEPH readBack;
        memset(&readBack, 0, sizeof readBack);
        bool readOk = ReadSucceeds("IN", &readBack);
        if (!HasHandledKeywordOpeningLevel(text))
            FUZZ_CHECK(readOk == ok);
        else if (ok)
            FUZZ_CHECK(readOk);
        if (ok) {
            // What the rewrite wrote reads back as the block's values.
            START_ZEPH expect = block;
            NormaliseFqName(expect.fqcp_name);
            NormaliseTrailing(expect.cp_alias, sizeof expect.cp_alias);
            NormaliseTrailing(expect.domain_name_suffix, sizeof expect.domain_name_suffix);
            START_ZEPH got = expect;
            FUZZ_CHECK(ReadSucceeds("ZEPH", &got));
            FUZZ_CHECK(memcmp(&got, &expect, sizeof got) == 0);
        }
    }

    static const char *const keep[] = {nullptr};
    FuzzClearDir(configDir.c_str(), keep);
    return 0;
}
