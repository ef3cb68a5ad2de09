// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zeph_gen_rsp: writes a generated response file of about BYTES bytes.
//
//   zeph_gen_rsp PATH BYTES [SEED]      BYTES may end in K or M (1024-based)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/rsp_gen.h"

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: zeph_gen_rsp PATH BYTES[K|M] [SEED]\n");
        return 2;
    }
    char *end = nullptr;
    unsigned long long bytes = std::strtoull(argv[2], &end, 10);
    if (end == argv[2]) {
        std::fprintf(stderr, "zeph_gen_rsp: bad size %s\n", argv[2]);
        return 2;
    }
    if (*end == 'K' || *end == 'k')
        bytes <<= 10, ++end;
    else if (*end == 'M' || *end == 'm')
        bytes <<= 20, ++end;
    if (*end != '\0') {
        std::fprintf(stderr, "zeph_gen_rsp: bad size %s\n", argv[2]);
        return 2;
    }
    unsigned long seed = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 1;
    if (zephbench::WriteResponseFile(argv[1], bytes, (uint32_t)seed) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
