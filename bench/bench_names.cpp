// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Names and addresses: the ASCII/EBCDIC conversions, the two name checks,
// the host-bit extraction and the wildcard filling.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "names/names.h"

namespace {

uint32_t Ip(const char *dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

std::string Padded(const char *s, size_t width) {
    std::string t(s);
    t.resize(width, ' ');
    return t;
}

// Conversion of a field of n bytes: 8 (an LU name), 17 (a fully qualified
// name), 220 (a host name or suffix), 4096 (the tables' raw rate).
void BM_Asc2Bcd(benchmark::State &state) {
    size_t n = (size_t)state.range(0);
    std::string src(n, 'A');
    for (size_t i = 0; i < n; ++i)
        src[i] = (char)(' ' + i % 95);
    std::string dst(n, '\0');
    for (auto _ : state) {
        Asc2Bcd((unsigned char *)dst.data(), (const unsigned char *)src.data(), (uint32_t)n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}
BENCHMARK(BM_Asc2Bcd)->Arg(8)->Arg(17)->Arg(220)->Arg(4096);

void BM_Bcd2Asc(benchmark::State &state) {
    size_t n = (size_t)state.range(0);
    std::string src(n, '\0');
    for (size_t i = 0; i < n; ++i)
        src[i] = (char)(0x40 + i % 0xC0);
    std::string dst(n, '\0');
    for (auto _ : state) {
        Bcd2Asc((unsigned char *)dst.data(), (const unsigned char *)src.data(), (uint32_t)n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}
BENCHMARK(BM_Bcd2Asc)->Arg(8)->Arg(17)->Arg(220)->Arg(4096);

// The LU-name check on names that pass and on names that fail early or
// late; the result is consumed so the call is not dropped.
void BM_ValidateLuName(benchmark::State &state, const char *name) {
    std::string lu = Padded(name, 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lu.data());
        benchmark::DoNotOptimize(ValidateLuName((const unsigned char *)lu.data()));
    }
}
BENCHMARK_CAPTURE(BM_ValidateLuName, short_LU1, "LU1");
BENCHMARK_CAPTURE(BM_ValidateLuName, full_LUNAME12, "LUNAME12");
BENCHMARK_CAPTURE(BM_ValidateLuName, wildcards_LU___, "LU***");
BENCHMARK_CAPTURE(BM_ValidateLuName, blank, "");
BENCHMARK_CAPTURE(BM_ValidateLuName, bad_first_1LU, "1LU");
BENCHMARK_CAPTURE(BM_ValidateLuName, bad_late_LU_1, "LU 1");

void BM_ParseFqName(benchmark::State &state, const char *name) {
    std::string fq = Padded(name, 17);
    unsigned char netId[8], part[8];
    for (auto _ : state) {
        benchmark::DoNotOptimize(fq.data());
        benchmark::DoNotOptimize(ParseFqName((const unsigned char *)fq.data(), netId, part));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_ParseFqName, short_NETA_LU1, "NETA.LU1");
BENCHMARK_CAPTURE(BM_ParseFqName, full_17, "ABCDEFGH.IJKLMNOP");
BENCHMARK_CAPTURE(BM_ParseFqName, wildcards, "NETA.LU***");
BENCHMARK_CAPTURE(BM_ParseFqName, bad_no_dot, "NETA");
BENCHMARK_CAPTURE(BM_ParseFqName, bad_two_dots, "NETA..LU");

// Host-bit extraction: cost grows with the number of host bits.
void BM_ExtractHostBits(benchmark::State &state, const char *mask) {
    uint32_t addr = Ip("10.1.200.37");
    uint32_t m = Ip(mask);
    for (auto _ : state) {
        benchmark::DoNotOptimize(addr);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(ExtractHostBits(addr, m));
    }
}
BENCHMARK_CAPTURE(BM_ExtractHostBits, mask_255_255_255_0, "255.255.255.0");
BENCHMARK_CAPTURE(BM_ExtractHostBits, mask_255_0_255_0, "255.0.255.0");
BENCHMARK_CAPTURE(BM_ExtractHostBits, mask_0_0_0_0, "0.0.0.0");

// Wildcard filling in place, as the verbs call it.
void BM_SxMap(benchmark::State &state, const char *tmpl, size_t width, const char *mask) {
    std::string templ = Padded(tmpl, width);
    std::string name = templ;
    uint32_t addr = Ip("192.168.5.77");
    uint32_t m = Ip(mask);
    for (auto _ : state) {
        std::memcpy(name.data(), templ.data(), width);
        SxMap((unsigned char *)name.data(), (const unsigned char *)name.data(), (uint32_t)width,
              addr, m);
        benchmark::DoNotOptimize(name.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_SxMap, lu8_no_wildcard, "LU01", 8, "255.255.255.0");
BENCHMARK_CAPTURE(BM_SxMap, lu8_3_wildcards, "LU***", 8, "255.255.255.0");
BENCHMARK_CAPTURE(BM_SxMap, lu8_7_wildcards_mask0, "A*******", 8, "0.0.0.0");
BENCHMARK_CAPTURE(BM_SxMap, fq17_3_wildcards, "NETA.LU***", 17, "255.255.255.0");

} // namespace
