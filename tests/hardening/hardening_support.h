// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Helpers of the hardening tests: temporary directories, whole files,
// descriptor counts, names in EBCDIC, addresses, and verb blocks.
#pragma once

#include <arpa/inet.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "tests/support/test_files.h"

namespace hardening {

// A new directory /tmp/zeph-hardening-<tag>-XXXXXX; empty on failure.
inline std::string MakeTempDir(const char *tag) {
    return zephtest::MakeTempDir(std::string("hardening-") + tag);
}
using zephtest::CountOpenFds;
using zephtest::ListDir;
using zephtest::ReadFile;
using zephtest::RemoveTree;
using zephtest::WriteFile;

inline uint32_t Ip(const char *dotted) {
    struct in_addr a;
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// An ASCII name blank-padded to width and converted to EBCDIC.
void PutEbcdic(unsigned char *field, size_t width, const std::string &ascii);
// An EBCDIC field in ASCII, all of its bytes.
std::string GetAscii(const unsigned char *field, size_t width);
// An ASCII text blank-padded to width.
void PutText(unsigned char *field, size_t width, const std::string &text);

inline std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

DEFINE_LOCAL_LU_ZEPH LocalLuBlock(const std::string &name, const std::string &alias = "",
                                  const char *mask = "255.255.255.0");

// A partner LU block with its overlay (and no alternate aliases), as bytes.
std::vector<unsigned char> PartnerLuBlock(const std::string &fqName, const std::string &hostName,
                                          uint32_t partnerAddr = 0,
                                          const char *mask = "255.255.255.0",
                                          const std::string &alias = "");

START_ZEPH StartBlock(const std::string &fqName, const std::string &alias,
                      const std::string &suffix);

// The overlay of a partner LU block held in bytes.
DEFINE_PARTNER_LU_ZEPH_OVERLAY *Overlay(std::vector<unsigned char> &block);

} // namespace hardening
