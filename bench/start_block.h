// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The START_ZEPH block that the benchmarks and the rewrite tool write into
// response files: a control point, an alias, a suffix and the five timers.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "api/ZEPHAPI.h"
#include "names/names.h"

namespace zephbench {

inline void FillField(unsigned char *field, size_t width, const std::string &text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

inline START_ZEPH MakeStartBlock() {
    START_ZEPH vcb;
    std::memset(&vcb, 0, sizeof vcb);
    vcb.opcode = OP_START_ZEPH;
    unsigned char name[ZEPH_FQ_NAME_LEN];
    FillField(name, sizeof name, "NETA.ZEPHCP01");
    Asc2Bcd(vcb.fqcp_name, name, sizeof name);
    FillField(vcb.cp_alias, sizeof vcb.cp_alias, "ZEPHCP01");
    FillField(vcb.domain_name_suffix, sizeof vcb.domain_name_suffix, "zeph.example.net");
    vcb.conwait_secs = 45;
    vcb.connection_retry_secs = 600;
    vcb.unacked_dg_retry_secs = 12;
    vcb.unsent_dg_retry_secs = 4;
    vcb.inactivity_timer_secs = 240;
    return vcb;
}

} // namespace zephbench
