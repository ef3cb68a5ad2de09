// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH blocks for the fuzz targets: either every byte from the input,
// or a "clean" block whose text fields hold only characters that survive a
// response file unchanged (no blanks inside, no CR, LF, NUL or '('), which
// is what a round trip through a rewrite and a read can be checked on.
#pragma once

#include "api/ZEPHAPI.h"
#include "fuzz/fuzz_support.h"
#include "names/names.h"

// Fills width bytes of field with 0 to width characters of alphabet, then
// pads with blanks or NULs.
inline void FuzzTextField(FuzzReader &in, unsigned char *field, size_t width,
                          const char *alphabet) {
    size_t alphaLen = strlen(alphabet);
    size_t len = in.Byte() % (width + 1);
    unsigned char pad = in.Bool() ? '\0' : ' ';
    for (size_t i = 0; i < width; ++i)
        field[i] = i < len ? (unsigned char)alphabet[in.Byte() % alphaLen] : pad;
}

inline void FuzzStartBlock(FuzzReader &in, START_ZEPH *b, bool clean) {
    if (!clean) {
        in.Bytes(b, sizeof *b);
        b->opcode = OP_START_ZEPH;
        return;
    }
    memset(b, 0, sizeof *b);
    in.Bytes(b, offsetof(START_ZEPH, fqcp_name));
    b->opcode = OP_START_ZEPH;
    // NETID.NAME from name characters, often with wildcards in the name.
    unsigned char ascii[ZEPH_FQ_NAME_LEN];
    static const char netChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ$@#";
    static const char nameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$@#***";
    size_t netLen = 1 + in.Byte() % 8, nameLen = 1 + in.Byte() % 8;
    memset(ascii, ' ', sizeof ascii);
    for (size_t i = 0; i < netLen; ++i)
        ascii[i] = (unsigned char)netChars[in.Byte() % (sizeof netChars - 1)];
    ascii[netLen] = '.';
    // The name part starts with a letter: no digit or wildcard first.
    ascii[netLen + 1] = (unsigned char)netChars[in.Byte() % (sizeof netChars - 1)];
    for (size_t i = 1; i < nameLen; ++i)
        ascii[netLen + 1 + i] = (unsigned char)nameChars[in.Byte() % (sizeof nameChars - 1)];
    Asc2Bcd(b->fqcp_name, ascii, sizeof ascii);
    FuzzTextField(in, b->cp_alias, sizeof b->cp_alias, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$@#");
    b->update_cfg_file = in.Byte();
    in.Bytes(b->reserv4, sizeof b->reserv4);
    b->ip_address_mask = in.U32();
    b->connection_retry_secs = in.U16();
    b->unacked_dg_retry_secs = in.U16();
    b->unsent_dg_retry_secs = in.U16();
    b->inactivity_timer_secs = in.U16();
    b->conwait_secs = in.U16();
    FuzzTextField(in, b->domain_name_suffix, sizeof b->domain_name_suffix,
                  "abcdefghijklmnopqrstuvwxyz0123456789.-");
}
