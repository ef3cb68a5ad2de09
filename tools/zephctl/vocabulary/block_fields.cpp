// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Field access for the verb control blocks.
#include "tools/zephctl/vocabulary/block_fields.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "api/tool_door.h"
#include "base/block_fields.h"

namespace zephctl {

// Length is tested before the first write, so a refused text leaves the field as it was. "LU1" in
// 8 bytes becomes LU1 and five blanks; a text of exactly width bytes gets no terminator.
bool PutAscii(unsigned char *field, size_t width, const std::string &text) {
    if (text.size() > width) return false;
    memset(field, ' ', width);
    memcpy(field, text.data(), text.size());
    return true;
}

// PutAscii pads first, then the whole width is converted in place, padding included.
bool PutEbcdic(unsigned char *field, size_t width, const std::string &text) {
    if (!PutAscii(field, width, text)) return false;
    Asc2Bcd(field, field, (uint32_t)width);
    return true;
}

std::string GetAscii(const unsigned char *field, size_t width) {
    return std::string(reinterpret_cast<const char *>(field), TrimmedFieldLength(field, width));
}

// Conversion comes before trimming because the EBCDIC blank 0x40 is '@' in ASCII and would not be
// recognised as padding.
std::string GetEbcdic(const unsigned char *field, size_t width) {
    std::string ascii(width, ' ');
    Bcd2Asc(reinterpret_cast<unsigned char *>(ascii.data()), field, (uint32_t)width);
    return GetAscii(reinterpret_cast<const unsigned char *>(ascii.data()), width);
}

// Doubling the backslash keeps the result unambiguous: a newline byte shows as \x0A, while those
// four characters typed literally show as \\x0A.
std::string Printable(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::optional<uint32_t> ParseDotted(const std::string &text) {
    // inet_pton takes exactly four decimal octets, nothing before or after.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return a.s_addr;
}

std::optional<uint32_t> ParsePrefixMask(const std::string &text) {
    if (text.size() < 2 || text.size() > 3 || text[0] != '/') return std::nullopt;
    if (text.find_first_not_of("0123456789", 1) != std::string::npos) return std::nullopt;
    unsigned bits = (unsigned)std::stoul(text.substr(1));
    if (bits > 32) return std::nullopt;
    // Zero bits are handled apart because shifting a 32-bit value by 32 is undefined. /24 shifts
    // by 8, giving 0xFFFFFF00, that is 255.255.255.0.
    uint32_t host = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
    return htonl(host);
}

std::string FormatDotted(uint32_t networkOrder) {
    in_addr a{};
    a.s_addr = networkOrder;
    char buf[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &a, buf, sizeof buf)) return "?";
    return buf;
}

} // namespace zephctl
