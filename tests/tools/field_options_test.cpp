// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The field table's writers and options bound to block fields: what a
// command line gives lands in the block's bytes, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tools/zephctl/vocabulary/field_options.h"

namespace zephctl {
namespace {

// Checks that values given as text, numbers or command-line options land in a block's bytes at the
// offset and width the field table gives. The writer tests fill a block with 0xAA, write one field
// and compare its raw bytes, so a refused value shows as untouched filler. The FieldValues tests
// parse arguments through PartnerCommand, let Fill put them into a zeroed block, and mostly read
// them back with FieldText. In each test the block's size and the field table must describe the
// same layout, since offsets come from the table alone.
const FieldInfo &Field(const std::vector<FieldInfo> &fields, const char *name) {
    const FieldInfo *f = FindField(fields, name);
    if (!f) throw std::logic_error(name);
    return *f;
}

// Copies the field's bytes out of the block; the block must reach at least offset plus width, as
// nothing here checks it.
std::vector<unsigned char> Bytes(const std::vector<unsigned char> &block, const FieldInfo &f) {
    return {block.begin() + (long)f.offset, block.begin() + (long)(f.offset + f.width)};
}

TEST(FieldWriters, TextGoesInByKindOrNotAtAll) {
    const std::vector<FieldInfo> local = DefineLocalLuFields();
    const std::vector<FieldInfo> partner = DefinePartnerLuFields(0);
    struct Case {
        const std::vector<FieldInfo> *fields;
        const char *field;
        const char *text;
        std::vector<unsigned char> want; // empty: refused, the bytes untouched
    } cases[] = {
        {&local, "lu_name", "LU1", {0xD3, 0xE4, 0xF1, 0x40, 0x40, 0x40, 0x40, 0x40}},
        {&local, "lu_alias", "A", {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        {&local, "lu_alias", "ALIAS1234", {}}, // one byte too long
        {&local, "ip_address_mask", "/24", {0xFF, 0xFF, 0xFF, 0x00}},
        {&local, "ip_address_mask", "255.255.0.0", {0xFF, 0xFF, 0x00, 0x00}},
        {&local, "ip_address_mask", "/33", {}},
        {&partner, "partner_ip_addr", "10.1.2.3", {10, 1, 2, 3}},
        {&partner, "partner_ip_addr", "/24", {}}, // a prefix is a mask's only
        {&local, "nau_address", "7", {}},         // a number is no text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        const FieldInfo &f = Field(*c.fields, c.field);
        // Four spare bytes follow the field, so block.back() lies outside it and should keep the
        // filler.
        std::vector<unsigned char> block(f.offset + f.width + 4, 0xAA);
        const bool ok = WriteFieldText(f, block.data(), c.text);
        // An empty want stands for refusal, so the result and the expected bytes both follow from
        // that one member.
        EXPECT_EQ(ok, !c.want.empty());
        EXPECT_EQ(Bytes(block, f),
                  c.want.empty() ? std::vector<unsigned char>(f.width, 0xAA) : c.want);
        EXPECT_EQ(block.back(), 0xAA); // nothing past the field
    }
}

// The limits are tried from both sides: 255 fits one byte and 256 does not, and 0x100000000 is one
// more than four bytes hold. Such a number is refused rather than cut to its low bytes, which
// would be zero in both cases.
TEST(FieldWriters, NumbersLittleEndianWithinTheirWidth) {
    const std::vector<FieldInfo> partner = DefinePartnerLuFields(0);
    struct Case {
        const char *field;
        uint64_t n;
        std::vector<unsigned char> want;
    } cases[] = {
        {"conv_security_ver", 255, {0xFF}},
        {"conv_security_ver", 256, {}},
        {"max_mc_ll_send_size", 0x01020304, {4, 3, 2, 1}},
        {"max_mc_ll_send_size", 0xFFFFFFFFull, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"max_mc_ll_send_size", 0x100000000ull, {}},
        {"plu_alias", 1, {}}, // text is no number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + std::to_string(c.n));
        const FieldInfo &f = Field(partner, c.field);
        std::vector<unsigned char> block(DEFINE_PARTNER_LU_SIZE(0), 0xAA);
        EXPECT_EQ(WriteFieldNumber(f, block.data(), c.n), !c.want.empty());
        EXPECT_EQ(Bytes(block, f),
                  c.want.empty() ? std::vector<unsigned char>(f.width, 0xAA) : c.want);
    }
}

// The partner rows the way a define command gives them, parsed from argv.
struct PartnerCommand {
    CLI::App app;
    FieldValues values;
    // Binds the options against a table with one alias slot, which gives the alt_alias row a field
    // to match. Tests may later fill a block with another number of slots, because Fill takes its
    // own table.
    PartnerCommand() {
        const std::vector<FieldInfo> fields = DefinePartnerLuFields(1);
        for (const OptionRow &row : {
                 OptionRow{"fqplu_name", "-n", OptionShape::Name, "name"},
                 OptionRow{"plu_alias", "-a", OptionShape::Text, "alias"},
                 OptionRow{"ip_address_mask", "-m", OptionShape::Mask, "mask"},
                 OptionRow{"partner_ip_addr", "--ip", OptionShape::Address, "ip"},
                 OptionRow{"alt_alias", "--alt", OptionShape::List, "alt"},
                 OptionRow{"max_mc_ll_send_size", "--max", OptionShape::Number, "max"},
             })
            values.Add(&app, fields, row);
    }
    // CLI11 takes a vector of arguments last first, so {"-n", "LU1"} must be passed as {"LU1",
    // "-n"}. The by-value parameter keeps the reversal off the caller's list. No program name
    // belongs in it.
    void Parse(std::vector<std::string> args) {
        std::reverse(args.begin(), args.end());
        app.parse(args);
    }
};

TEST(FieldValues, FillWritesWhatWasGivenAndTheEmptyValuesOfTheRest) {
    PartnerCommand cmd;
    cmd.Parse({"-n", "NETA.P1", "-m", "/16", "--alt", "A1", "--alt", "A2", "--max", "70000"});
    const std::vector<FieldInfo> fields = DefinePartnerLuFields(2);
    std::vector<unsigned char> block(DEFINE_PARTNER_LU_SIZE(2), 0);
    // Fill returns an empty string on success and otherwise the name of a field it could not fill.
    ASSERT_EQ(cmd.values.Fill(fields, block.data()), "");
    EXPECT_EQ(FieldText(Field(fields, "fqplu_name"), block.data()), "NETA.P1");
    // The block began as zeros, so these spaces prove that Fill writes an empty alias for an
    // option not given instead of skipping it.
    EXPECT_EQ(Bytes(block, Field(fields, "plu_alias")), std::vector<unsigned char>(8, ' '));
    EXPECT_EQ(FieldText(Field(fields, "ip_address_mask"), block.data()), "255.255.0.0");
    EXPECT_EQ(FieldText(Field(fields, "partner_ip_addr"), block.data()), "0.0.0.0");
    EXPECT_EQ(FieldText(Field(fields, "alt_alias[0]"), block.data()), "A1");
    EXPECT_EQ(FieldText(Field(fields, "alt_alias[1]"), block.data()), "A2");
    // 70000 needs more than 16 bits, so a write of only the low two bytes would read back as 4464.
    EXPECT_EQ(FieldText(Field(fields, "max_mc_ll_send_size"), block.data()), "70000");
    // Fields the options do not fill stay as they were.
    EXPECT_EQ(FieldText(Field(fields, "num_of_alt_aliases"), block.data()), "0");
}

// Two aliases meet a block with one slot: the first would go to alt_alias[0], and the error names
// the slot the second lacks.
TEST(FieldValues, MoreAliasesThanTheBlockHoldsAreRefusedNotCut) {
    PartnerCommand cmd;
    cmd.Parse({"-n", "NETA.P1", "--alt", "A1", "--alt", "A2"});
    const std::vector<FieldInfo> fields = DefinePartnerLuFields(1);
    std::vector<unsigned char> block(DEFINE_PARTNER_LU_SIZE(1), 0);
    EXPECT_EQ(cmd.values.Fill(fields, block.data()), "alt_alias[1]");
}

// A partner command fills a local LU block here. The local table has no fqplu_name or
// partner_ip_addr, so those values are passed over without an error, while ip_address_mask exists
// in both tables and is written.
TEST(FieldValues, ValuesForFieldsTheBlockLacksAreNotItsOwn) {
    PartnerCommand cmd;
    cmd.Parse({"-n", "LU1", "--ip", "10.0.0.1", "-m", "/24"});
    // No option row is bound to lu_name in PartnerCommand, so the value is set directly through
    // the reference Text returns.
    cmd.values.Text("lu_name") = "LU1";
    const std::vector<FieldInfo> fields = DefineLocalLuFields();
    std::vector<unsigned char> block(sizeof(DEFINE_LOCAL_LU_ZEPH), 0);
    ASSERT_EQ(cmd.values.Fill(fields, block.data()), "");
    EXPECT_EQ(FieldText(Field(fields, "lu_name"), block.data()), "LU1");
    EXPECT_EQ(FieldText(Field(fields, "ip_address_mask"), block.data()), "255.255.255.0");
}

// The exception comes from Add, before anything is parsed, so a misspelt field name shows up
// whatever arguments a user gives.
TEST(FieldValues, ARowWithoutItsFieldIsRefusedWhenTheCommandIsBuilt) {
    CLI::App app;
    FieldValues values;
    EXPECT_THROW(values.Add(&app, DefineLocalLuFields(),
                            {"partner_hostname", "--partner-host", OptionShape::Text, "host"}),
                 std::logic_error);
}

} // namespace
} // namespace zephctl
