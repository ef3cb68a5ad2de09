// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
#include "bench/bench_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "bench/rsp_gen.h"

namespace zephbench {
namespace {

// Stays empty until the directory exists, which also tells the exit handler whether there is
// anything to remove.
std::string made;

void RemoveBenchDir() {
    if (made.empty()) return;
    std::error_code ec;
    // With the error_code overload a failed removal doesn't throw out of the exit handler.
    std::filesystem::remove_all(made, ec);
}

} // namespace

const std::string &BenchDir() {
    if (!made.empty()) return made;
    const char *base = std::getenv("ZEPH_BENCH_DIR");
    std::string root =
        base && *base ? std::string(base) : std::filesystem::temp_directory_path().string();
    std::string tmpl = root + "/zeph-bench-XXXXXX";
    // mkdtemp replaces the six X's inside tmpl itself, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data())) {
        std::perror(tmpl.c_str());
        std::exit(1);
    }
    made = tmpl;
    std::atexit(RemoveBenchDir);
    return made;
}

std::string EnsureResponseFile(const std::string &name, uint64_t bytes) {
    static std::set<std::string> done;
    std::string path = BenchDir() + "/" + name + ".RSP";
    // insert yields true only for a path not yet seen, so a repeated name gets the first file,
    // whatever bytes says.
    if (done.insert(path).second && WriteResponseFile(path, bytes) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return path;
}

} // namespace zephbench
