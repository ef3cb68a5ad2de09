// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// block_fields.h - writing and reading the fixed-width fields of the verb
// control blocks: ASCII text, EBCDIC names, dotted IPv4 values. Lengths are
// checked when the command line is parsed; these routines never write past
// the field they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "api/ZEPHAPI.h"

namespace zephctl {

// The most alternate aliases a DEFINE_PARTNER_LU block can count: its
// num_of_alt_aliases is one byte.
inline constexpr size_t maxAltAliases =
    std::numeric_limits<decltype(DEFINE_PARTNER_LU::num_of_alt_aliases)>::max();

// Writes text left-aligned into an ASCII field of width bytes, padded with
// blanks. Returns false (and writes nothing) when text does not fit.
bool PutAscii(unsigned char *field, size_t width, const std::string &text);

// Writes an ASCII name into an EBCDIC name field: blank-padded, then
// converted with the library's table (an ASCII blank becomes 0x40).
bool PutEbcdic(unsigned char *field, size_t width, const std::string &text);

// The field's text with trailing blanks and NULs removed.
std::string GetAscii(const unsigned char *field, size_t width);
// An EBCDIC name field converted to ASCII, trailing blanks and NULs removed.
std::string GetEbcdic(const unsigned char *field, size_t width);

// Shows bytes for people and for JSON: printable ASCII as it is, a backslash
// doubled, every other byte as \xNN.
std::string Printable(const std::string &bytes);

// Parses a dotted IPv4 value ("255.255.255.0"); the result is in network
// byte order, as the blocks hold it.
std::optional<uint32_t> ParseDotted(const std::string &text);
// Parses a prefix length "/N" (N from 0 to 32) as the mask of N leading 1
// bits, network byte order.
std::optional<uint32_t> ParsePrefixMask(const std::string &text);
// Formats a network-byte-order IPv4 value in dotted form.
std::string FormatDotted(uint32_t networkOrder);

} // namespace zephctl
