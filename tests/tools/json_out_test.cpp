// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// zephctl's JSON text: strings hold the exact bytes, each byte that is not
// part of valid UTF-8 as its lone surrogate \udcXX; the layout is the JSON
// library's own two-space indentation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/zephctl/report/json_out.h"

using zephctl::JsonText;

TEST(JsonText, StringsHoldTheExactBytes) {
    struct {
        std::string bytes;
        const char *text;
    } cases[] = {
        {"A\"\\", R"("A\"\\")"},                      // escaped once, not twice
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},           // valid UTF-8 as it is
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""}, // four bytes
        {"/srv/\xFF", R"("/srv/\udcff")"},            // a byte of no character
        {"\x80", R"("\udc80")"},                      // a stray continuation
        {"\xC0\xAF", R"("\udcc0\udcaf")"},            // an overlong '/'
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},  // an encoded surrogate
        {"\xE2\x82"
         "A",
         R"("\udce2\udc82A")"},                                // a cut sequence
        {"\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"}, // past U+10FFFF
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x01\t\n\r\x1F\x7F", R"("\u0001\t\n\r\u001f\u007f")"}, // controls and DEL
        {"\xC2\x9B"
         "31m\xC2\x80",
         R"("\u009b31m\u0080")"},     // C1 controls (CSI)
        {"\xC2\xA0", "\"\xC2\xA0\""}, // U+00A0: no control
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonText(c.bytes), c.text) << c.text;
    // Keys too.
    EXPECT_EQ(JsonText(nlohmann::ordered_json{{"\xFF", 1}}), "{\n  \"\\udcff\": 1\n}");
}

// For valid UTF-8 the text is the JSON library's dump, byte for byte.
TEST(JsonText, LayoutIsTheLibrarysIndentedDump) {
    nlohmann::ordered_json j = {
        {"name", "LU\xC3\xA9"},
        {"n", 3},
        {"neg", -7},
        {"f", 1.5},
        {"ok", true},
        {"none", nullptr},
        {"empty_list", nlohmann::ordered_json::array()},
        {"empty_object", nlohmann::ordered_json::object()},
        {"list", {1, "two", {{"three", 3}}, nlohmann::ordered_json::array({4})}},
        {"nested", {{"a", {{"b", "c\"\\"}}}}},
    };
    EXPECT_EQ(JsonText(j), j.dump(2));
    EXPECT_EQ(JsonText(nlohmann::ordered_json::array()), "[]");
}
