// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The installed ZEPHEBCD.h helpers: they convert as the library does, pad
// with the EBCDIC blank, trim on the way back, and refuse what does not fit
// without writing half of it.
#include <gtest/gtest.h>

#include <string.h>

#include "names/ZEPHEBCD.h"
#include "names/names.h"

namespace {

TEST(EbcdicHelper, ConvertsEveryByteAsTheLibrary) {
    for (int i = 0; i < 256; ++i) {
        unsigned char c = (unsigned char)i, viaLibrary;
        Asc2Bcd(&viaLibrary, &c, 1);
        ASSERT_EQ(ZephAsciiToEbcdic(c), viaLibrary) << i;
        Bcd2Asc(&viaLibrary, &c, 1);
        ASSERT_EQ(ZephEbcdicToAscii(c), viaLibrary) << i;
    }
}

struct ToCase {
    const char *name;
    size_t width;
    int rc;
    const char *field; // expected bytes, width of them; nullptr: left as it was
};

TEST(EbcdicHelper, NameToEbcdicPadsOrRefuses) {
    const ToCase cases[] = {
        {"LU1", 8, 0, "\xD3\xE4\xF1\x40\x40\x40\x40\x40"},
        {"LU***", 8, 0, "\xD3\xE4\x5C\x5C\x5C\x40\x40\x40"}, // wildcards kept
        {"", 8, 0, "\x40\x40\x40\x40\x40\x40\x40\x40"},
        {"ABCDEFGH", 8, 0, "\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8"}, // exactly full
        {"lu1", 3, 0, "\x93\xA4\xF1"},                          // no case change
        {"ABCDEFGHI", 8, -1, nullptr},                          // one too long
        {nullptr, 8, -1, nullptr},
    };
    for (const ToCase &c : cases) {
        unsigned char field[9];
        memset(field, 0xEE, sizeof field);
        EXPECT_EQ(ZephNameToEbcdic(field, c.width, c.name), c.rc) << (c.name ? c.name : "NULL");
        if (c.field) {
            EXPECT_EQ(memcmp(field, c.field, c.width), 0) << c.name;
        } else {
            for (unsigned char b : field)
                EXPECT_EQ(b, 0xEE) << "a refused name wrote into the field";
        }
        EXPECT_EQ(field[c.width], 0xEE) << "wrote past the field";
    }
}

struct FromCase {
    const char *field;
    size_t width, outSize;
    int rc;
    const char *out;
};

TEST(EbcdicHelper, NameFromEbcdicTrimsOrRefuses) {
    const FromCase cases[] = {
        {"\xD3\xE4\xF1\x40\x40\x40\x40\x40", 8, 9, 0, "LU1"},
        {"\xD3\xE4\xF1\x40\x00\x40\x00\x00", 8, 9, 0, "LU1"},  // blanks and NULs alike
        {"\x40\xD3\x40\xE4\x40\x40\x40\x40", 8, 9, 0, " L U"}, // inner blanks stay
        {"\x40\x40\x40\x40\x40\x40\x40\x40", 8, 1, 0, ""},
        {"\xD3\xE4\xF1\x40\x40\x40\x40\x40", 8, 4, 0, "LU1"}, // exact fit
        {"\xD3\xE4\xF1\x40\x40\x40\x40\x40", 8, 3, -1, ""},   // no room for the NUL
    };
    for (const FromCase &c : cases) {
        char out[32];
        memset(out, 'x', sizeof out);
        EXPECT_EQ(ZephNameFromEbcdic(out, c.outSize, (const unsigned char *)c.field, c.width),
                  c.rc);
        EXPECT_STREQ(out, c.out);
    }
    char out[4];
    EXPECT_EQ(ZephNameFromEbcdic(out, 0, (const unsigned char *)"\xC1", 1), -1);
    EXPECT_EQ(ZephNameFromEbcdic(nullptr, 4, (const unsigned char *)"\xC1", 1), -1);
}

} // namespace
