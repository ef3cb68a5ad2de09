// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Response-file generator: a fixed head (user configuration, NODE,
// LOCAL_CP, SNA_DEFAULTS), filler records of the kinds a node keeps by the
// thousand (partner LUs, link stations with a nested section, modes,
// transaction programs, comment blocks), and a KORVEL section at the end.
#include "bench/rsp_gen.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zephbench {
namespace {

// Small deterministic generator (xorshift32): the same file on every run.
struct Rng {
    // Must never be zero: the shifts and XORs in Next turn zero into zero, and every later draw
    // would be zero too.
    uint32_t s;
    // Advances the state and returns it whole. From a state of 1 the three steps give 8193, 8193
    // and 270369.
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Gives 0 to n - 1; n must not be zero, since it divides.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// The five blanks make a blank five times as likely as any other character, so the text breaks
// into words.
const char kTextChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789     ._-/=;,";

void Line(std::string &out, const std::string &text) {
    out += text;
    out += "\r\n";
}

// Free text of n characters: words, blanks, and now and then a '=' or ';'
// (both belong to a value).
std::string Text(Rng &rng, uint32_t n) {
    std::string t;
    t.reserve(n);
    // The array's closing NUL is left out of the draw, so no NUL byte gets into the file.
    for (uint32_t i = 0; i < n; ++i)
        t += kTextChars[rng.Below(sizeof kTextChars - 1)];
    // A value must not end in blanks, which a reader could trim. Overwriting the last one keeps
    // the length at n, and as X is no blank the loop runs at most once.
    while (!t.empty() && t.back() == ' ')
        t.back() = 'X';
    return t;
}

// Pads with zeros on the left: 42 at width 5 gives 00042. The width is only a minimum, so callers
// reduce the number first to keep names at a fixed length.
std::string Num(uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", width, v);
    return buf;
}

// Indentation of a section's lines: mostly six blanks, sometimes a tab.
std::string Indent(Rng &rng) {
    return rng.Below(8) == 0 ? "\t" : "      ";
}

// Together with Tail this supplies a line for each value that a rewrite from the benchmarks' start
// block replaces, all of them with other values than the block's.
void Head(std::string &out) {
    Line(out, "* Response file of a workstation node");
    Line(out, "; generated for the zeph benchmarks");
    Line(out, "");
    Line(out, "QVUSERCFG = DEFAULT");
    Line(out, "NODE=(");
    Line(out, "      NODE_TYPE = END_NODE");
    Line(out, "      MACHINE_TYPE = 8");
    Line(out, ")");
    Line(out, "LOCAL_CP=(");
    Line(out, "      ; the control point of this workstation");
    Line(out, std::string("      NAME = ") + kGenCpName);
    Line(out, std::string("      CP_ALIAS = ") + kGenCpAlias);
    Line(out, "      NAU_ADDRESS = INDEPENDENT_LU");
    Line(out, ")");
    Line(out, "SNA_DEFAULTS=(");
    Line(out, "      DEFAULT_ROUTING_PREFERENCE = 0");
    Line(out, "      MAX_MC_LL_SEND_SIZE = 32767");
    Line(out, ")");
    Line(out, "");
}

// Coming last, this section is reached only after all the filler has been passed.
void Tail(std::string &out) {
    Line(out, "* transport of SNA sessions over TCP/IP");
    Line(out, "KORVEL=(");
    Line(out, std::string("      SNASUFFIX = ") + kGenSuffix);
    Line(out, "      CRITICAL_WS = YES");
    Line(out, "      TCPWAIT_MINS = 15");
    Line(out, "      CONNWAIT_SECS = 30");
    Line(out, "      CONN_RETRY_SECS = 300");
    Line(out, "      UNACKED_DG_RETRY_SECS = 10");
    Line(out, "      UNSENT_DG_RETRY_SECS = 3");
    Line(out, "      INACTIVITY_TIMER_SECS = 120");
    Line(out, "      NODE_TYPE = 1");
    Line(out, ")");
}

void PartnerLu(std::string &out, Rng &rng, uint32_t n) {
    std::string in = Indent(rng);
    Line(out, "PARTNER_LU=(");
    Line(out, in + "FQ_PARTNER_LU_NAME = NETB.PL" + Num(n % 100000, 5));
    Line(out, in + "PARTNER_LU_ALIAS = PL" + Num(n % 100000, 5));
    Line(out, in + "PARTNER_LU_UNINTERPRETED_NAME = PL" + Num(n % 100000, 5));
    Line(out, in + "MAX_MC_LL_SEND_SIZE = 32767");
    Line(out, in + "CONV_SECURITY_VERIFICATION = NO");
    Line(out, in + "PARALLEL_SESSION_SUPPORT = YES");
    Line(out, ")");
}

// The nested section repeats NAME and CP_ALIAS, which LOCAL_CP also uses, so code that matched
// keywords without tracking sections would change the wrong lines.
void LinkStation(std::string &out, Rng &rng, uint32_t n) {
    std::string in = Indent(rng);
    Line(out, "LINK_STATION=(");
    Line(out, in + "LINK_STATION_NAME = LINK" + Num(n % 10000, 4));
    Line(out, in + "DLC_NAME = IBMTRNET");
    Line(out, in + "ADJACENT_NODE_TYPE = LEARN");
    Line(out, in + "DESCRIPTION = " + Text(rng, 10 + rng.Below(200)));
    Line(out, in + "ADJACENT_NODE=(");
    Line(out, in + in + "NAME = NETC.NN" + Num(n % 1000000, 6));
    Line(out, in + in + "CP_ALIAS = NN" + Num(n % 1000000, 6));
    Line(out, in + ")");
    Line(out, in + "ACTIVATE_AT_STARTUP = YES");
    Line(out, ")");
}

void Mode(std::string &out, Rng &rng, uint32_t n) {
    std::string in = Indent(rng);
    Line(out, "MODE=(");
    Line(out, in + "MODE_NAME = M" + Num(n % 10000000, 7));
    Line(out, in + "COS_NAME = #CONNECT");
    Line(out, in + "DEFAULT_RU_SIZE = YES");
    Line(out, in + "MAX_NEGOTIABLE_SESSION_LIMIT = 32767");
    Line(out, in + "PLU_MODE_SESSION_LIMIT = " + std::to_string(rng.Below(512)));
    Line(out, ")");
}

void TransactionProgram(std::string &out, Rng &rng, uint32_t n) {
    std::string in = Indent(rng);
    Line(out, "TRANSACTION_PROGRAM=(");
    Line(out, in + "TP_NAME = TP" + Num(n % 1000000, 6));
    Line(out, in + "TP_PATH = C:\\CMLIB\\TP" + Num(n % 1000000, 6) + ".EXE");
    // 0 to 339 characters, so the value may be empty. With six blanks of indentation, the keyword
    // and CR LF, the longest line is 361 bytes.
    Line(out, in + "PARM_STRING = " + Text(rng, rng.Below(340)));
    Line(out, in + "CONVERSATION_TYPE = EITHER");
    Line(out, ")");
}

void CommentBlock(std::string &out, Rng &rng, uint32_t n) {
    Line(out, "");
    Line(out, "* ---- group " + std::to_string(n) + " ----");
    Line(out, "; " + Text(rng, rng.Below(120)));
}

// Appends filler records until out holds at least limit bytes.
void Filler(std::string &out, Rng &rng, uint32_t &n, size_t limit) {
    while (out.size() < limit) {
        switch (rng.Below(6)) {
        case 0:
            PartnerLu(out, rng, n);
            break;
        case 1:
            LinkStation(out, rng, n);
            break;
        case 2:
            Mode(out, rng, n);
            break;
        case 3:
            TransactionProgram(out, rng, n);
            break;
        case 4:
            CommentBlock(out, rng, n);
            break;
        // Both records take the same number, as n grows once a round.
        default:
            PartnerLu(out, rng, n);
            Mode(out, rng, n);
            break;
        }
        ++n;
    }
}

// Bytes of the tail, so that the filler can stop short of it.
size_t TailSize() {
    std::string t;
    Tail(t);
    return t.size();
}

} // namespace

std::string GenerateResponseText(uint64_t targetBytes, uint32_t seed) {
    Rng rng{seed ? seed : 1};
    uint32_t n = 0;
    std::string out;
    Head(out);
    size_t tail = TailSize();
    // The test also keeps the subtraction from wrapping below zero. The limit includes the head
    // already in out.
    if (targetBytes > out.size() + tail) Filler(out, rng, n, targetBytes - tail);
    Tail(out);
    return out;
}

// Gives the same bytes as GenerateResponseText for the same size and seed: rng and n live across
// the chunks, so where a chunk ends does not alter the sequence of records.
int WriteResponseFile(const std::string &path, uint64_t targetBytes, uint32_t seed) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    Rng rng{seed ? seed : 1};
    uint32_t n = 0;
    std::string chunk;
    Head(chunk);
    uint64_t written = 0;
    size_t tail = TailSize();
    // A target smaller than the tail would wrap to a huge unsigned number; zero means no filler.
    uint64_t fillTo = targetBytes > tail ? targetBytes - tail : 0;
    int rc = 0;
    // Filler in chunks of about 1 MB.
    for (;;) {
        // Can be false only in the first round, when the head alone reaches fillTo; the head is
        // then written by itself.
        if (written + chunk.size() < fillTo) {
            size_t want = (size_t)std::min<uint64_t>(fillTo - written, 1u << 20);
            Filler(chunk, rng, n, want);
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) rc = -1;
        written += chunk.size();
        chunk.clear();
        if (rc != 0 || written >= fillTo) break;
    }
    Tail(chunk);
    if (rc == 0 && std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) rc = -1;
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write. It
    // also runs after an earlier failure, which leaves a partial file at path.
    if (std::fclose(f) != 0) rc = -1;
    return rc;
}

} // namespace zephbench
