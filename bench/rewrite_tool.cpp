// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zeph_rewrite: rewrites DIR/CONFIG.RSP into DIR/ZEPH.RSP through the
// library's response-file rewriter, with the settings of the benchmarks'
// START_ZEPH block. With --rss it prints the process's peak resident size.
//
//   zeph_rewrite [--rss] [--read] DIR [CONFIG]     (CONFIG defaults to BENCH)
//
// --read parses the file in read mode instead (nothing is written).
// Exit status 0 on success, 1 when the parse reported a failure, 2 on usage.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "bench/start_block.h"

int main(int argc, char **argv) {
    bool rss = false;
    bool readMode = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--rss") == 0)
            rss = true;
        else if (std::strcmp(argv[i], "--read") == 0)
            readMode = true;
        else {
            std::fprintf(stderr, "zeph_rewrite: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (argc - i < 1 || argc - i > 2) {
        std::fprintf(stderr, "usage: zeph_rewrite [--rss] [--read] DIR [CONFIG]\n");
        return 2;
    }
    const char *dir = argv[i];
    const char *config = argc - i == 2 ? argv[i + 1] : "BENCH";

    START_ZEPH vcb = zephbench::MakeStartBlock();
    ParseConfig(&vcb, dir, config, readMode ? RSP_READ : RSP_REWRITE, nullptr);

    if (rss) {
        struct rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        std::printf("peak_rss_kb=%ld\n", ru.ru_maxrss);
    }
    if (vcb.primary_rc != PRC_OK) {
        std::fprintf(stderr, "zeph_rewrite: parse failed: primary_rc 0x%04X secondary_rc 0x%08X\n",
                     vcb.primary_rc, vcb.secondary_rc);
        return 1;
    }
    return 0;
}
