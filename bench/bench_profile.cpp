// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The profile lookup: GetINIValue("QVCONFIGPATH") on a profile of the
// usual size, found along DPATH, read from the file system; and the same
// lookup on a profile served from memory, which leaves the library's own
// work (upper-casing, search, value copy) and none of the system calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_dir.h"
#include "config/config.h"
#include "services/services.h"

namespace {

// About 2 KB: the node's settings, a few comments, the key near the end.
std::string ProfileText() {
    std::string t;
    t += "; profile of the communications node\r\n";
    for (int i = 0; i < 40; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "QvSetting%02d=value number %d of the node's profile\r\n",
                      i, i);
        t += line;
    }
    t += "QvLogPath=C:\\QV\\LOG\r\n";
    t += "QvConfigPath=C:\\QV\\CONFIG\r\n";
    t += "QvTraceLevel=0\r\n";
    return t;
}

std::string profileBytes;

int MemFind(void *, const char *, const char *, char *path, size_t size) {
    std::snprintf(path, size, "%s", "/mem/QV.INI");
    return 0;
}

int MemRead(void *, const char *, size_t, char **data, size_t *size) {
    char *buf = (char *)std::calloc(profileBytes.size() + 1, 1);
    if (!buf) return 1;
    std::memcpy(buf, profileBytes.data(), profileBytes.size());
    *data = buf;
    *size = profileBytes.size();
    return 0;
}

void MemRelease(void *, char *data) {
    std::free(data);
}

void Check(benchmark::State &state, uint32_t rc) {
    if (rc != INI_OK) state.SkipWithError(("GetINIValue returned " + std::to_string(rc)).c_str());
}

void BM_GetINIValue_File(benchmark::State &state) {
    const std::string &dir = zephbench::BenchDir();
    std::string iniDir = dir + "/profile";
    std::string emptyDir = dir + "/profile-empty";
    std::error_code ec;
    std::filesystem::create_directories(iniDir, ec);
    std::filesystem::create_directories(emptyDir, ec);
    std::FILE *f = std::fopen((iniDir + "/QV.INI").c_str(), "wb");
    std::string text = ProfileText();
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // One directory of DPATH without the profile before the one with it.
    std::string dpath = emptyDir + ":" + iniDir;
    setenv("DPATH", dpath.c_str(), 1);
    char value[ZEPH_PATH_MAX];
    uint32_t rc = INI_OK;
    for (auto _ : state) {
        rc = GetINIValue("QVCONFIGPATH", value);
        benchmark::DoNotOptimize(value);
    }
    Check(state, rc);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_GetINIValue_File);

void BM_GetINIValue_Memory(benchmark::State &state) {
    profileBytes = ProfileText();
    ZEPH_SERVICES record = *GetDefaultServices();
    record.find_on_path = MemFind;
    record.read_whole_file = MemRead;
    record.release_buffer = MemRelease;
    SetServices(&record);
    char value[ZEPH_PATH_MAX];
    uint32_t rc = INI_OK;
    for (auto _ : state) {
        rc = GetINIValue("QVCONFIGPATH", value);
        benchmark::DoNotOptimize(value);
    }
    SetServices(nullptr);
    Check(state, rc);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)profileBytes.size());
}
BENCHMARK(BM_GetINIValue_Memory);

} // namespace
