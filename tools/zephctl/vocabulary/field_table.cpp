// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Field lists of the verb control blocks, taken from the public header's
// layouts, and the rendering and comparison of their values.
#include "tools/zephctl/vocabulary/field_table.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "api/tool_door.h"
#include "tools/zephctl/vocabulary/block_fields.h"

namespace zephctl {

namespace {

// The member's own name becomes the field name that option rows and JSON keys use, so renaming a
// member changes both. sizeof does not evaluate its operand, so the null pointer is never read.
#define FIELD(T, f, kind)                                                                          \
    FieldInfo {                                                                                    \
#f, offsetof(T, f), sizeof(((T *)nullptr)->f), FieldKind::kind                             \
    }

// Reads from the highest byte down, which gives the same result on any host: bytes 2C 01 give 1,
// then 1 * 256 + 44 = 300. It is meant for widths up to 4; beyond that the upper bytes would be
// shifted out.
uint32_t LoadLe(const unsigned char *p, size_t width) {
    uint32_t v = 0;
    for (size_t i = width; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

FieldKind KindOfRow(const START_FIELD &row) {
    switch (row.kind) {
    case START_FIELD_FQ_NAME:
        return FieldKind::Ebcdic;
    case START_FIELD_TIMER:
        return FieldKind::U16;
    case START_FIELD_TEXT:
        break;
    }
    // Text rows arrive here through the break.
    return FieldKind::Ascii;
}

} // namespace

// The fields no response-file keyword maps to, then those of the keyword
// table, in the block's order.
std::vector<FieldInfo> StartZephFields() {
    std::vector<FieldInfo> fields = {
        FIELD(START_ZEPH, key, Secret),
        FIELD(START_ZEPH, update_cfg_file, U8),
        FIELD(START_ZEPH, ip_address_mask, Ipv4),
    };
    size_t count = 0;
    const START_FIELD *rows = StartRequestFields(&count);
    for (const START_FIELD &row : std::span(rows, count))
        fields.push_back({row.name, row.offset, row.width, KindOfRow(row)});
    // Puts the separately listed fields among the keyword fields by offset; BlockJson and
    // DiffFields report in this order.
    std::sort(fields.begin(), fields.end(),
              [](const FieldInfo &a, const FieldInfo &b) { return a.offset < b.offset; });
    return fields;
}

std::vector<FieldInfo> StopZephFields() {
    return {FIELD(STOP_ZEPH, key, Secret)};
}

std::vector<FieldInfo> DefineLocalLuFields() {
    return {
        FIELD(DEFINE_LOCAL_LU_ZEPH, key, Secret),
        FIELD(DEFINE_LOCAL_LU_ZEPH, lu_name, Ebcdic),
        FIELD(DEFINE_LOCAL_LU_ZEPH, lu_alias, Ascii),
        FIELD(DEFINE_LOCAL_LU_ZEPH, nau_address, U8),
        FIELD(DEFINE_LOCAL_LU_ZEPH, external_support, U8),
        FIELD(DEFINE_LOCAL_LU_ZEPH, host_link_name, Ascii),
        FIELD(DEFINE_LOCAL_LU_ZEPH, lu_model_name, Ascii),
        FIELD(DEFINE_LOCAL_LU_ZEPH, ip_address_mask, Ipv4),
        FIELD(DEFINE_LOCAL_LU_ZEPH, register_to_dns, U8),
    };
}

// The block is a fixed part, then numAltAliases entries of equal length, then the overlay. The
// count passed must be that of the block at hand, since it decides where the overlay's fields are
// found.
std::vector<FieldInfo> DefinePartnerLuFields(unsigned numAltAliases) {
    std::vector<FieldInfo> fields = {
        FIELD(DEFINE_PARTNER_LU, key, Secret),
        FIELD(DEFINE_PARTNER_LU, fqplu_name, Ebcdic),
        FIELD(DEFINE_PARTNER_LU, plu_alias, Ascii),
        FIELD(DEFINE_PARTNER_LU, plu_un_name, Ascii),
        FIELD(DEFINE_PARTNER_LU, max_mc_ll_send_size, U32),
        FIELD(DEFINE_PARTNER_LU, conv_security_ver, U8),
        FIELD(DEFINE_PARTNER_LU, parallel_sess_supp, U8),
        FIELD(DEFINE_PARTNER_LU, default_routing_preference, U8),
        FIELD(DEFINE_PARTNER_LU, num_of_alt_aliases, U8),
    };
    // Entry i starts i whole entries after the fixed part, so alt_alias[2] lies two alias lengths
    // past its end. With a count of 0 the list has no alias fields.
    for (unsigned i = 0; i < numAltAliases; i++)
        fields.push_back({"alt_alias[" + std::to_string(i) + "]",
                          sizeof(DEFINE_PARTNER_LU) + DEFINE_PARTNER_LU_ALIAS_LEN * i,
                          DEFINE_PARTNER_LU_ALIAS_LEN, FieldKind::Ascii});
    const size_t overlay = DEFINE_PARTNER_LU_OVERLAY_OFFSET(numAltAliases);
    for (FieldInfo f : {
             FIELD(DEFINE_PARTNER_LU_ZEPH_OVERLAY, ip_address_mask, Ipv4),
             FIELD(DEFINE_PARTNER_LU_ZEPH_OVERLAY, partner_ip_addr, Ipv4),
             FIELD(DEFINE_PARTNER_LU_ZEPH_OVERLAY, partner_hostname, Ascii),
         }) {
        // FIELD gave an offset within the overlay struct; adding the overlay's start makes it
        // relative to the block, as for the other fields. f is a copy, so nothing shared is
        // altered.
        f.offset += overlay;
        fields.push_back(f);
    }
    return fields;
}

#undef FIELD

// The result points into fields and is valid only while that vector lives and is not changed.
const FieldInfo *FindField(const std::vector<FieldInfo> &fields, const std::string &name) {
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const FieldInfo &f) { return f.name == name; });
    return it == fields.end() ? nullptr : &*it;
}

// Goes by the name's ending: ip_address_mask qualifies, partner_ip_addr does not. The length test
// keeps size() - 4 from wrapping around on shorter names.
bool IsMaskField(const FieldInfo &f) {
    return f.kind == FieldKind::Ipv4 && f.name.size() >= 4 &&
           f.name.compare(f.name.size() - 4, 4, "mask") == 0;
}

// False means that the text does not fit, does not parse, or that the field is numeric and belongs
// to WriteFieldNumber; nothing is written then.
bool WriteFieldText(const FieldInfo &f, unsigned char *block, const std::string &text) {
    unsigned char *p = block + f.offset;
    switch (f.kind) {
    case FieldKind::Ebcdic:
        return PutEbcdic(p, f.width, text);
    case FieldKind::Ascii:
    case FieldKind::Secret:
        return PutAscii(p, f.width, text);
    case FieldKind::Ipv4: {
        std::optional<uint32_t> v = ParseDotted(text);
        // Only masks may be prefix lengths: /24 is taken for ip_address_mask but refused for
        // partner_ip_addr.
        if (!v && IsMaskField(f)) v = ParsePrefixMask(text);
        if (!v || f.width != sizeof *v) return false;
        memcpy(p, &*v, sizeof *v); // network byte order, as parsed
        return true;
    }
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
        break;
    }
    return false;
}

// One byte gives 2^8 - 1 = 255, two give 65535. Widths from 4 up are capped at 32 bits.
uint64_t FieldMax(const FieldInfo &f) {
    return f.width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * f.width)) - 1;
}

// Refuses a number that is too large instead of cutting it, so 256 never becomes 0 in a one-byte
// field. The bytes go lowest first, as LoadLe reads them: 300 in two bytes is 2C 01.
bool WriteFieldNumber(const FieldInfo &f, unsigned char *block, uint64_t n) {
    if (f.kind != FieldKind::U8 && f.kind != FieldKind::U16 && f.kind != FieldKind::U32)
        return false;
    if (f.width > 4 || n > FieldMax(f)) return false;
    for (size_t i = 0; i < f.width; i++)
        block[f.offset + i] = (unsigned char)(n >> (8 * i));
    return true;
}

std::string FieldText(const FieldInfo &f, const unsigned char *block) {
    const unsigned char *p = block + f.offset;
    switch (f.kind) {
    case FieldKind::Ebcdic:
        return Printable(GetEbcdic(p, f.width));
    case FieldKind::Ascii:
        return Printable(GetAscii(p, f.width));
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
        return std::to_string(LoadLe(p, f.width));
    case FieldKind::Ipv4: {
        uint32_t v;
        // Copied rather than cast, as a field after the aliases need not be aligned; the bytes
        // stay in network order for FormatDotted.
        memcpy(&v, p, sizeof v);
        return FormatDotted(v);
    }
    case FieldKind::Secret:
        // Blanks count as unset as well as zeros, because WriteFieldText pads an empty key with
        // blanks.
        for (size_t i = 0; i < f.width; i++)
            if (p[i] != 0 && p[i] != ' ') return "(set)";
        return "(none)";
    }
    return "";
}

// Numbers stay JSON numbers, and names and texts skip the Printable escaping that FieldText
// applies, so this is not simply FieldText in JSON form.
nlohmann::ordered_json FieldJson(const FieldInfo &f, const unsigned char *block) {
    switch (f.kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
        return LoadLe(block + f.offset, f.width);
    case FieldKind::Secret: {
        // Only whether a key was given, never the key.
        std::string shown = FieldText(f, block);
        // An absent key becomes an empty string here, not the "(none)" shown to people.
        return shown == "(set)" ? shown : "";
    }
    case FieldKind::Ebcdic:
        return GetEbcdic(block + f.offset, f.width); // the exact bytes (json_out.h)
    case FieldKind::Ascii:
        return GetAscii(block + f.offset, f.width);
    default:
        return FieldText(f, block);
    }
}

// Each change points at its entry in fields, so that vector must outlive the result. Both blocks
// must have the layout that fields describes.
std::vector<FieldChange> DiffFields(const std::vector<FieldInfo> &fields,
                                    const unsigned char *before, const unsigned char *after) {
    std::vector<FieldChange> changes;
    for (const FieldInfo &f : fields) {
        // Raw bytes decide, not the shown text. A field whose padding went from NULs to blanks is
        // listed with equal texts, and a replaced key shows "(set)" on both sides.
        if (memcmp(before + f.offset, after + f.offset, f.width) == 0) continue;
        changes.push_back({&f, FieldText(f, before), FieldText(f, after)});
    }
    return changes;
}

nlohmann::ordered_json BlockJson(const std::vector<FieldInfo> &fields, const unsigned char *block) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const FieldInfo &f : fields)
        j[f.name] = FieldJson(f, block);
    return j;
}

// Values are read again from the two blocks, because a FieldChange holds only the text for people.
// Pass the same blocks that DiffFields compared, in the same order, with their fields still alive.
nlohmann::ordered_json ChangesJson(const std::vector<FieldChange> &changes, const char *fromKey,
                                   const unsigned char *from, const char *toKey,
                                   const unsigned char *to) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FieldChange &c : changes)
        list.push_back({{"field", c.field->name},
                        {fromKey, FieldJson(*c.field, from)},
                        {toKey, FieldJson(*c.field, to)}});
    return list;
}

} // namespace zephctl
