// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Helpers of the hardening tests.
#include "tests/hardening/hardening_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "names/names.h"

namespace hardening {

// Builds the request blocks the tests hand to ZEPHAPI or ParseConfig. Each builder zeroes a block,
// sets its opcode, then fills fixed-width fields: names go through Pad and Asc2Bcd into EBCDIC,
// while aliases, host names and suffixes stay ASCII. Nothing is shared between calls, and blocks
// are returned by value, so callers may change fields before issuing them.
void PutEbcdic(unsigned char *field, size_t width, const std::string &ascii) {
    std::string s = Pad(ascii, width);
    Asc2Bcd(field, (const unsigned char *)s.data(), (uint32_t)width);
}

std::string GetAscii(const unsigned char *field, size_t width) {
    std::string s(width, '\0');
    // All width bytes are converted, so padding blanks stay in the result; callers that want the
    // bare name trim it.
    Bcd2Asc((unsigned char *)s.data(), field, (uint32_t)width);
    return s;
}

void PutText(unsigned char *field, size_t width, const std::string &text) {
    // Blanks go in first so that a short text leaves no old bytes: "CPA" in a width of 8 ends in
    // five blanks. Longer text is cut, and no terminator is added.
    memset(field, ' ', width);
    memcpy(field, text.data(), std::min(width, text.size()));
}

DEFINE_LOCAL_LU_ZEPH LocalLuBlock(const std::string &name, const std::string &alias,
                                  const char *mask) {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_LOCAL_LU_ZEPH;
    PutEbcdic(b.lu_name, sizeof b.lu_name, name);
    PutText(b.lu_alias, sizeof b.lu_alias, alias);
    memset(b.host_link_name, ' ', sizeof b.host_link_name);
    memset(b.lu_model_name, ' ', sizeof b.lu_model_name);
    b.ip_address_mask = Ip(mask);
    return b;
}

std::vector<unsigned char> PartnerLuBlock(const std::string &fqName, const std::string &hostName,
                                          uint32_t partnerAddr, const char *mask,
                                          const std::string &alias) {
    std::vector<unsigned char> bytes(DEFINE_PARTNER_LU_SIZE(0), 0);
    DEFINE_PARTNER_LU b;
    // Zeroing also leaves num_of_alt_aliases at 0, which must agree with the 0 used for the size
    // and the overlay offset.
    memset(&b, 0, sizeof b);
    b.opcode = OP_DEFINE_PARTNER_LU;
    PutEbcdic(b.fqplu_name, sizeof b.fqplu_name, fqName);
    PutText(b.plu_alias, sizeof b.plu_alias, alias);
    memset(b.plu_un_name, ' ', sizeof b.plu_un_name);
    memcpy(bytes.data(), &b, sizeof b);
    DEFINE_PARTNER_LU_ZEPH_OVERLAY ov;
    memset(&ov, 0, sizeof ov);
    ov.ip_address_mask = Ip(mask);
    ov.partner_ip_addr = partnerAddr;
    PutText(ov.partner_hostname, sizeof ov.partner_hostname, hostName);
    memcpy(bytes.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(0), &ov, sizeof ov);
    return bytes;
}

START_ZEPH StartBlock(const std::string &fqName, const std::string &alias,
                      const std::string &suffix) {
    START_ZEPH b;
    // The timer fields stay zero unless the caller sets them, as the kill test does with
    // conwait_secs.
    memset(&b, 0, sizeof b);
    b.opcode = OP_START_ZEPH;
    PutEbcdic(b.fqcp_name, sizeof b.fqcp_name, fqName);
    PutText(b.cp_alias, sizeof b.cp_alias, alias);
    PutText(b.domain_name_suffix, sizeof b.domain_name_suffix, suffix);
    b.ip_address_mask = Ip("255.255.255.0");
    return b;
}

DEFINE_PARTNER_LU_ZEPH_OVERLAY *Overlay(std::vector<unsigned char> &block) {
    DEFINE_PARTNER_LU *b = (DEFINE_PARTNER_LU *)block.data();
    // The offset follows the block's own alias count, so that count must match the layout. The
    // pointer aims into the vector and dies when it reallocates.
    return (DEFINE_PARTNER_LU_ZEPH_OVERLAY *)(block.data() + DEFINE_PARTNER_LU_OVERLAY_OFFSET(
                                                                 b->num_of_alt_aliases));
}

} // namespace hardening
