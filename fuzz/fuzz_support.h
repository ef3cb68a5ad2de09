// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Shared helpers of the fuzz targets: a reader that takes typed values from
// the fuzz input (zeros once it runs out), the check that stops a run on a
// broken invariant, and a scratch directory that lives as long as the run.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

// Stops the run with a message when an invariant does not hold; libFuzzer
// then keeps the input as a crash.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond);           \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

// Takes values from the front of the input; past its end every value is 0.
struct FuzzReader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    FuzzReader(const uint8_t *d, size_t n) : data(d), size(n) {}

    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    uint16_t U16() { return (uint16_t)(Byte() | Byte() << 8); }
    uint32_t U32() { return (uint32_t)U16() | (uint32_t)U16() << 16; }
    bool Bool() { return Byte() & 1; }
    void Bytes(void *dst, size_t n) {
        unsigned char *d = (unsigned char *)dst;
        for (size_t i = 0; i < n; ++i)
            d[i] = Byte();
    }
    // What is left of the input, as it stands.
    std::string Rest() {
        std::string s((const char *)data + pos, size - pos);
        pos = size;
        return s;
    }
    size_t Left() const { return size - pos; }
};

// A directory of the run's own under TMPDIR (or /tmp), removed at exit.
const char *FuzzScratchDir();

// Writes the whole of text to path; false on failure.
bool FuzzWriteFile(const std::string &path, const std::string &text);

// The content of path, and whether it could be read.
bool FuzzReadFile(const std::string &path, std::string *text);

// The names in dir, "." and ".." left out, sorted.
std::vector<std::string> FuzzListDir(const char *dir);

// Comment lines (CR LF) of exactly 65536 - before bytes, so that text put
// after them starts that many bytes before the 64 KiB mark, where the file
// services' stream buffers turn over. 3 <= before <= 65000.
std::string FuzzBoundaryFiller(size_t before);

// Number of open descriptors of this process.
int FuzzCountFds();

// Removes every entry of dir but the names listed in keep (NULL-ended).
void FuzzClearDir(const char *dir, const char *const keep[]);
