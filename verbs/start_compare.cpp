// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Comparison branch of START_ZEPH: the node already runs a configuration.
// Its response file is read into a block of its own; every field of the
// request that differs is replaced by the running value. Nothing is
// written and the node is not touched.
#include <string.h>

#include "config/config.h"
#include "config/keyword_table.h"
#include "verbs/start_zeph.h"
#include "trace/trace.h"

void CompareRunningConfig(START_ZEPH *vcbP, const char *configPath, const char *activeConfig) {
    START_ZEPH runningVcb;
    memset(&runningVcb, 0, sizeof runningVcb);
    RSP_PARSE_RESULT running;
    memset(&running, 0, sizeof running);
    ParseConfig(&runningVcb, configPath, activeConfig, RSP_READ, &running);
    if (runningVcb.primary_rc != PRC_OK) {
        SetReturnCodes(vcbP, runningVcb.primary_rc, runningVcb.secondary_rc);
        return;
    }
    if (!running.foundKorvel || !running.foundLocalCp) {
        TraceFailureAbout(running.foundKorvel
                              ? "the running configuration's response file has no LOCAL_CP section"
                              : "the running configuration's response file has no KORVEL section",
                          "file", running.inputFileName, 0);
        SetReturnCodes(vcbP, PRC_ZEPH_FAILURE, SRC_NOT_CONFIGURED);
        return;
    }
    // The fields a response file holds, each compared as raw bytes of its
    // full width and taken over when it differs.
    unsigned char *request = reinterpret_cast<unsigned char *>(vcbP);
    const unsigned char *run = reinterpret_cast<const unsigned char *>(&runningVcb);
    bool replaced = false;
    for (const RSP_KEYWORD &row : rspKeywords) {
        if (!RspHasField(&row) || memcmp(request + row.offset, run + row.offset, row.width) == 0)
            continue;
        memcpy(request + row.offset, run + row.offset, row.width);
        replaced = true;
    }
    if (replaced) SetReturnCodes(vcbP, PRC_OK, SRC_VALUES_REPLACED);
}
