// The parse state and the operations that move lines in and out of it.
// Every file access goes through the services record.
#include <string.h>

#include "node/services.h"
#include "parse_state.h"

void ResetParseState(RSP_PARSE_STATE *st, RSP_MODE mode) {
    memset(st, 0, sizeof *st);
    st->mode = mode;
    st->inputHandleStackCursor = -1;
    st->section = RSP_TOP_LEVEL;
}

void GetInputLine(RSP_PARSE_STATE *st) {
    if (st->fileError) return;
    st->lineText = nullptr;
    st->lineLength = 0;
    if (st->inputHandleStackCursor < 0 || st->inputHandleStackCursor >= RSP_INPUT_STACK_SIZE ||
        !st->inputHandleStack[st->inputHandleStackCursor]) {
        st->fileError = 1;
        return;
    }
    const ZEPH_SERVICES *svc = GetServices();
    FILE *f = st->inputHandleStack[st->inputHandleStackCursor];
    size_t n = 0;
    const char *text = svc->read_line(f, RSP_LINE_MAX, &n);
    if (text && n > 0 && n <= RSP_LINE_MAX) {
        st->lineText = text;
        st->lineLength = n;
        return;
    }
    st->fileEof = svc->stream_eof(f) ? 1 : 0;
    st->fileError = svc->stream_error(f) ? 1 : 0;
    // Nothing read and neither indicator set: stop rather than loop on.
    if (!st->fileEof && !st->fileError) st->fileError = 1;
}

void PutOutputLine(RSP_PARSE_STATE *st, const char *text, size_t length) {
    if (st->fileError || !st->outputHandle) return;
    // The '\n' becomes the writer's line end.
    if (length == 0 || text[length - 1] != '\n' ||
        GetServices()->write_line(text, length - 1, st->outputHandle) < 0)
        st->fileError = 1;
}

void CloseFiles(RSP_PARSE_STATE *st) {
    const ZEPH_SERVICES *svc = GetServices();
    if (st->inputHandleStackCursor >= RSP_INPUT_STACK_SIZE)
        st->inputHandleStackCursor = RSP_INPUT_STACK_SIZE - 1;
    for (; st->inputHandleStackCursor >= 0; --st->inputHandleStackCursor) {
        FILE *&slot = st->inputHandleStack[st->inputHandleStackCursor];
        if (slot) svc->close_stream(slot);
        slot = nullptr;
    }
    if (st->outputHandle) {
        // The last buffered lines are written on close; a failure loses them.
        if (svc->close_stream(st->outputHandle) != 0) st->fileError = 1;
        st->outputHandle = nullptr;
    }
}
