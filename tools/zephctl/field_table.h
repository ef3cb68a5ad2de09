// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// field_table.h - the fields of each verb control block, for showing a
// block and for listing what a verb completed or replaced in it.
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
