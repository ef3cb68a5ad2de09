// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The name checks, one table per routine. Names are left-aligned and padded
// with blanks to 8 (LU names) or 17 (fully qualified names) bytes.
#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "names/names.h"

namespace {

// Embedded NULs count towards the length and stay: "LU1" at 8 gains five blanks, a string already
// n bytes long comes back unchanged, and a longer one would be cut.
std::string Pad(const std::string &s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

// Borrows the string's own bytes, so the string must outlive the pointer; the tests keep each
// padded name in a local for this.
const unsigned char *U(const std::string &s) {
    return (const unsigned char *)s.data();
}

struct LuCase {
    std::string name;
    uint16_t result;
};

TEST(ValidateLuName, Table) {
    // Rows with NULs give an explicit length, because construction from a plain literal would stop
    // at the first NUL.
    const LuCase cases[] = {
        {"", 0},
        {"LU1", 0},
        {"LUNAME12", 0},
        {"$@#", 0},
        {"LU*", 0},
        {"L**", 0},
        {"*LU", 1},
        {"1LU", 1},
        {"lu1", 1},
        {"LU 1", 1},
        {"LU.1", 1},
        {std::string("LU1\0\0\0\0\0", 8), 0},
        {std::string(8, '\0'), 0},
        {"L-1", 1},
        {std::string("\0LU", 3), 0},
        {"  LU", 1},
    };
    for (const LuCase &c : cases) {
        std::string name = Pad(c.name, 8);
        EXPECT_EQ(ValidateLuName(U(name)), c.result) << "'" << c.name << "'";
    }
}

// The expected parts are written without padding and count only when result is 0.
struct FqCase {
    std::string name;
    uint16_t result;
    std::string netId, part;
};

TEST(ParseFqName, Table) {
    // NULs are not trimmed like blanks: after the dot, "NETWORK1.LU" with six NULs has 8 bytes and
    // passes, while "NETA.LU" with ten has 12 and is refused.
    const FqCase cases[] = {
        {"NETA.LU1", 0, "NETA", "LU1"},
        {"ABCDEFGH.IJKLMNOP", 0, "ABCDEFGH", "IJKLMNOP"},
        {"NETA.LU*", 0, "NETA", "LU*"},
        {"NETA.L*U*", 0, "NETA", "L*U*"},
        {"NET1.LU9", 0, "NET1", "LU9"},
        {std::string("NETWORK1.LU\0\0\0\0\0\0", 17), 0, "NETWORK1",
         std::string("LU\0\0\0\0\0\0", 8)},
        {"ABCDEFGHI.LU", 1, "", ""},
        {"NETA.ABCDEFGHI", 1, "", ""},
        {"NETA.ABCDEFGH*", 1, "", ""},
        {"NETA.*LU", 1, "", ""},
        {"NE*A.LU", 1, "", ""},
        {"NETA", 1, "", ""},
        {".LU", 1, "", ""},
        {"NETA.", 1, "", ""},
        {"NETA..LU", 1, "", ""},
        {"NETA.L.U", 1, "", ""},
        {"1NET.LU", 1, "", ""},
        {"NETA.9LU", 1, "", ""},
        {"", 1, "", ""},
        {"NETA.LU1 X", 1, "", ""},
        {"neta.lu1", 1, "", ""},
        {std::string("NETA.LU\0\0\0\0\0\0\0\0\0\0", 17), 1, "", ""},
    };
    for (const FqCase &c : cases) {
        std::string name = Pad(c.name, 17);
        unsigned char netId[8], part[8];
        // No expected part contains 0xEE, so a byte left unwritten on success shows up as a
        // mismatch.
        memset(netId, 0xEE, 8);
        memset(part, 0xEE, 8);
        EXPECT_EQ(ParseFqName(U(name), netId, part), c.result) << "'" << c.name << "'";
        if (c.result == 0) {
            // The outputs carry no terminator, hence the explicit length of 8, which also compares
            // padding and NULs.
            EXPECT_EQ(std::string((char *)netId, 8), Pad(c.netId, 8)) << c.name;
            EXPECT_EQ(std::string((char *)part, 8), Pad(c.part, 8)) << c.name;
        }
    }
}

} // namespace
