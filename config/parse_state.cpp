// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The parse state and the operations that move lines in and out of it.
// Every file access goes through the services record.
#include <string.h>

#include "services/services.h"
#include "config/parse_state.h"

void ResetParseState(RSP_PARSE_STATE *st, RSP_MODE mode) {
    memset(st, 0, sizeof *st);
    st->mode = mode;
    st->svc = GetServices();
    st->inputHandleStackCursor = -1;
    st->section = RSP_TOP_LEVEL;
}

void CloseFiles(RSP_PARSE_STATE *st) {
    const ZEPH_SERVICES *svc = st->svc;
    if (st->inputHandleStackCursor >= RSP_INPUT_STACK_SIZE)
        st->inputHandleStackCursor = RSP_INPUT_STACK_SIZE - 1;
    for (; st->inputHandleStackCursor >= 0; --st->inputHandleStackCursor) {
        FILE *&slot = st->inputHandleStack[st->inputHandleStackCursor];
        if (slot) svc->close_stream(svc->context, slot);
        slot = nullptr;
    }
    if (st->outputHandle) {
        // The last buffered lines are written on close; a failure loses them.
        if (svc->close_stream(svc->context, st->outputHandle) != 0) st->fileError = 1;
        st->outputHandle = nullptr;
    }
}
