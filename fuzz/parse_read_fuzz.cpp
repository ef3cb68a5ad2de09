// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the response-file reader. The whole input is written as the
// response file IN.RSP of a scratch configuration directory and read into
// a START_ZEPH block with the real file services. After every parse:
// - the codes are untouched (success) or PRC_ZEPH_FAILURE/SRC_CONFIG_FAILED;
// - no byte of the block but the handled fields and the codes changed;
// - a parse that succeeded had only lines with a line end, of at most 383
//   characters, without a NUL byte;
// - a second parse of the same file gives the same block and the same
//   found flags (parses are independent);
// - the same file behind comment lines that put it across the 64 KiB mark
//   of the stream buffers gives the same block and flags;
// - no descriptor is left open and no file is written.
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string configDir;

// Every line ends in '\n', holds no NUL and has at most 383 characters
// before its line end (a CR right before the '\n' belongs to the line end).
bool LinesWellFormed(const std::string &text) {
    if (text.empty()) return true;
    if (text.back() != '\n') return false;
    if (text.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t len = nl - start;
        if (len > 0 && text[nl - 1] == '\r') --len;
        if (len > 383) return false;
        start = nl + 1;
    }
    return true;
}

struct Outcome {
    START_ZEPH block;
    int flags[4];
};

Outcome Parse(const START_ZEPH &initial, const char *config = "IN") {
    Outcome o;
    o.block = initial;
    RSP_PARSE_RESULT r;
    memset(&r, 0, sizeof r);
    ParseConfig(&o.block, configDir.c_str(), config, RSP_READ, &r);
    o.flags[0] = r.foundQvUserCfg;
    o.flags[1] = r.foundLocalCp;
    o.flags[2] = r.foundSnaDefaults;
    o.flags[3] = r.foundKorvel;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    configDir = FuzzScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text((const char *)data, size);
    FUZZ_CHECK(FuzzWriteFile(configDir + "/IN.RSP", text));

    START_ZEPH initial;
    unsigned char *p = (unsigned char *)&initial;
    for (size_t i = 0; i < sizeof initial; ++i)
        p[i] = (unsigned char)(0xA5 ^ i);
    initial.primary_rc = 0;
    initial.secondary_rc = 0;

    int fds = FuzzCountFds();
    Outcome first = Parse(initial);
    FUZZ_CHECK(FuzzCountFds() == fds);

    const START_ZEPH &b = first.block;
    bool ok = b.primary_rc == 0;
    if (ok)
        FUZZ_CHECK(b.secondary_rc == 0);
    else
        FUZZ_CHECK(b.primary_rc == PRC_ZEPH_FAILURE && b.secondary_rc == SRC_CONFIG_FAILED);
    if (ok) FUZZ_CHECK(LinesWellFormed(text));

    // Only the handled fields may change.
    START_ZEPH masked = b;
    memcpy(masked.fqcp_name, initial.fqcp_name, sizeof masked.fqcp_name);
    memcpy(masked.cp_alias, initial.cp_alias, sizeof masked.cp_alias);
    memcpy(masked.domain_name_suffix, initial.domain_name_suffix, sizeof masked.domain_name_suffix);
    masked.connection_retry_secs = initial.connection_retry_secs;
    masked.unacked_dg_retry_secs = initial.unacked_dg_retry_secs;
    masked.unsent_dg_retry_secs = initial.unsent_dg_retry_secs;
    masked.inactivity_timer_secs = initial.inactivity_timer_secs;
    masked.conwait_secs = initial.conwait_secs;
    masked.primary_rc = initial.primary_rc;
    masked.secondary_rc = initial.secondary_rc;
    FUZZ_CHECK(memcmp(&masked, &initial, sizeof masked) == 0);

    // A read pads text fields with blanks: no NUL where the pattern had none.
    for (unsigned char c : b.cp_alias)
        FUZZ_CHECK(c != '\0');

    Outcome second = Parse(initial);
    FUZZ_CHECK(memcmp(&second.block, &first.block, sizeof second.block) == 0);
    FUZZ_CHECK(memcmp(second.flags, first.flags, sizeof first.flags) == 0);

    // Across the stream buffers' turn: the same outcome.
    size_t before = 3 + (size + (size ? data[0] : 0)) % 397;
    FUZZ_CHECK(FuzzWriteFile(configDir + "/FAR.RSP", FuzzBoundaryFiller(before) + text));
    Outcome far = Parse(initial, "FAR");
    FUZZ_CHECK(memcmp(&far.block, &first.block, sizeof far.block) == 0);
    FUZZ_CHECK(memcmp(far.flags, first.flags, sizeof first.flags) == 0);

    // Read mode writes nothing: the directory holds the inputs alone.
    FUZZ_CHECK(FuzzListDir(configDir.c_str()) == (std::vector<std::string>{"FAR.RSP", "IN.RSP"}));
    return 0;
}
