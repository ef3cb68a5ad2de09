// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The field rules: blank means only blanks and NULs; trimming drops the
// trailing ones only, and a copy never writes past its buffer.
#include <gtest/gtest.h>

#include <string.h>

#include "base/block_fields.h"

namespace {

const unsigned char *U(const char *s) {
    return reinterpret_cast<const unsigned char *>(s);
}

TEST(BlockFields, BlankAndTrimmedLength) {
    struct Case {
        const char *field;
        size_t width;
        int blank;
        size_t trimmed;
    } cases[] = {
        {"        ", 8, 1, 0},  {"\0\0 \0 \0\0\0", 8, 1, 0},
        {"LU1     ", 8, 0, 3},  {"LU1\0\0\0\0\0", 8, 0, 3},
        {" A \0 B  ", 8, 0, 6}, {"ABCDEFGH", 8, 0, 8},
        {"", 0, 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsBlankField(U(c.field), c.width), c.blank) << c.field;
        EXPECT_EQ(TrimmedFieldLength(U(c.field), c.width), c.trimmed) << c.field;
    }
}

TEST(BlockFields, CopyKeepsInnerBlanksAndFitsTheBuffer) {
    char out[9];
    CopyTrimmedField(out, sizeof out, U(" A \0 B  "), 8);
    EXPECT_EQ(memcmp(out, " A \0 B\0", 7), 0);
    char small[4];
    memset(small, 'x', sizeof small);
    CopyTrimmedField(small, sizeof small, U("ABCDEFGH"), 8);
    EXPECT_STREQ(small, "ABC");
    char none = 'x';
    CopyTrimmedField(&none, 0, U("ABCDEFGH"), 8);
    EXPECT_EQ(none, 'x');
}

} // namespace
