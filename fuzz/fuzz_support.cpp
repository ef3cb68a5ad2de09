// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The fuzz targets' scratch directory and small file helpers.
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Backs a fuzz run with one temporary directory, created on first request, plus helpers that read,
// write, list and clear files and count descriptors. This buffer is also the state flag: while it
// is empty, no directory exists and the exit handler has nothing to do. That handler reuses the
// general clearing function before removing the directory itself.
char scratchDir[512];

void RemoveScratchDir() {
    if (scratchDir[0] == '\0') return;
    // rmdir accepts only an empty directory, so the entries go first; the null keep list spares
    // none.
    FuzzClearDir(scratchDir, nullptr);
    rmdir(scratchDir);
}

} // namespace

const char *FuzzScratchDir() {
    if (scratchDir[0] != '\0') return scratchDir;
    const char *tmp = getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] == '\0') tmp = "/tmp";
    // A TMPDIR too long for the buffer cuts off the X's, which makes mkdtemp fail and the run
    // abort.
    snprintf(scratchDir, sizeof scratchDir, "%s/zeph-fuzz-XXXXXX", tmp);
    if (mkdtemp(scratchDir) == nullptr) {
        perror("zeph fuzz: mkdtemp");
        abort();
    }
    atexit(RemoveScratchDir);
    return scratchDir;
}

bool FuzzWriteFile(const std::string &path, const std::string &text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take only part of the text, so each pass resumes at done.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += (size_t)n;
    }
    return close(fd) == 0;
}

bool FuzzReadFile(const std::string &path, std::string *text) {
    text->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text->append(buf, (size_t)n);
    close(fd);
    // read ends the loop with 0 at end of file and -1 on an error; after an error, text keeps what
    // arrived before it.
    return n == 0;
}

void FuzzClearDir(const char *dir, const char *const keep[]) {
    DIR *d = opendir(dir);
    if (d == nullptr) return;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        bool kept = false;
        for (const char *const *k = keep; k && *k; ++k)
            if (strcmp(*k, e->d_name) == 0) kept = true;
        if (kept) continue;
        std::string path = std::string(dir) + "/" + e->d_name;
        unlink(path.c_str());
    }
    closedir(d);
}

int FuzzCountFds() {
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    int n = 0;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    // With 0, 1 and 2 open, opendir adds a fourth entry, and the result is 3.
    return n - 1; // the directory's own descriptor
}

std::vector<std::string> FuzzListDir(const char *dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir);
    if (d == nullptr) return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order; sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FuzzBoundaryFiller(size_t before) {
    size_t left = 65536 - before;
    std::string s;
    s.reserve(left);
    // Each step must leave 0 or at least 3 bytes, or len - 3 would wrap. From 388, 385 leaves 3;
    // from 386, 286 leaves 100.
    while (left > 0) {
        // Lines of at most 383 characters and CR LF, none shorter than 3.
        size_t len = left >= 388 ? 385 : (left > 385 ? left - 100 : left);
        s += '*';
        s.append(len - 3, 'f');
        s += "\r\n";
        left -= len;
    }
    return s;
}
