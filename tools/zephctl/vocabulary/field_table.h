// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// field_table.h - the fields of each verb control block: the one place a
// block is written field by field (from a command's options and from a
// state file's keys alike), shown, and compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zephctl {

enum class FieldKind {
    Ebcdic, // name field, shown converted to ASCII
    Ascii,  // text field
    U8,
    U16,
    U32,
    Ipv4,   // network byte order, shown dotted
    Secret, // never shown (the key)
};

struct FieldInfo {
    std::string name;
    size_t offset;
    size_t width;
    FieldKind kind;
};

// Field lists. The partner LU list depends on its number of alternate
// aliases, which fixes where the overlay lies.
std::vector<FieldInfo> StartZephFields();
std::vector<FieldInfo> StopZephFields();
std::vector<FieldInfo> DefineLocalLuFields();
std::vector<FieldInfo> DefinePartnerLuFields(unsigned numAltAliases);

// The field of that name; null when the list has none.
const FieldInfo *FindField(const std::vector<FieldInfo> &fields, const std::string &name);

// An address field that takes a mask: it may also be given as a prefix
// length (/24).
bool IsMaskField(const FieldInfo &f);

// Writes text into f's bytes of block as the field's kind holds it: text
// and the key blank-padded, a name converted to EBCDIC, an address from its
// dotted form (a mask also from /N). false, and nothing written, when the
// text does not fit or is not an address, or the field is a number.
bool WriteFieldText(const FieldInfo &f, unsigned char *block, const std::string &text);
// Writes n into a number field, little-endian as the blocks hold numbers.
// false, and nothing written, when n does not fit or the field is no number.
bool WriteFieldNumber(const FieldInfo &f, unsigned char *block, uint64_t n);

// The largest number a number field holds.
uint64_t FieldMax(const FieldInfo &f);

// A field's value as people read it (names and text trimmed, numbers in
// decimal, addresses dotted), and as JSON (numbers as numbers).
std::string FieldText(const FieldInfo &f, const unsigned char *block);
nlohmann::ordered_json FieldJson(const FieldInfo &f, const unsigned char *block);

struct FieldChange {
    const FieldInfo *field;
    std::string before;
    std::string after;
};

// The fields whose bytes differ between the two pictures of a block.
std::vector<FieldChange> DiffFields(const std::vector<FieldInfo> &fields,
                                    const unsigned char *before, const unsigned char *after);

// The reports' JSON pictures: every field of a block by name, and a list of
// changes as [{"field", fromKey: value in from, toKey: value in to}].
nlohmann::ordered_json BlockJson(const std::vector<FieldInfo> &fields, const unsigned char *block);
nlohmann::ordered_json ChangesJson(const std::vector<FieldChange> &changes, const char *fromKey,
                                   const unsigned char *from, const char *toKey,
                                   const unsigned char *to);

} // namespace zephctl
