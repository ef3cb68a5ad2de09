// The parse state and the operations that move lines in and out of it.
// Every file access goes through the services record.
#include <string.h>

#include "node/services.h"
#include "parse_state.h"

int foundQvUserCfg, foundLocalCp, foundSnaDefaults, foundKorvel;
char outputFileName[RSP_PATH_SIZE];

FILE *inputHandleStack[RSP_INPUT_STACK_SIZE];
int inputHandleStackCursor = -1;
FILE *outputHandle;
int parenLevel;
int inLocalCp, inSnaDefaults, inKorvel;
int fileEof, fileError;
char inputFileName[RSP_PATH_SIZE];
char line[RSP_LINE_SIZE];
char keyword[RSP_LINE_SIZE];
char value[RSP_LINE_SIZE];

void ResetParseState(void) {
    for (FILE *&slot : inputHandleStack)
        slot = nullptr;
    inputHandleStackCursor = -1;
    outputHandle = nullptr;
    parenLevel = 0;
    foundQvUserCfg = foundLocalCp = foundSnaDefaults = foundKorvel = 0;
    inLocalCp = inSnaDefaults = inKorvel = 0;
    fileEof = fileError = 0;
    inputFileName[0] = '\0';
    line[0] = keyword[0] = value[0] = '\0';
}

void GetInputLine(void) {
    if (fileError) return;
    if (inputHandleStackCursor < 0 || inputHandleStackCursor >= RSP_INPUT_STACK_SIZE ||
        !inputHandleStack[inputHandleStackCursor]) {
        fileError = 1;
        return;
    }
    const ZEPH_SERVICES *svc = GetServices();
    FILE *f = inputHandleStack[inputHandleStackCursor];
    if (svc->read_line(line, (int)sizeof line, f)) return;
    line[0] = '\0';
    fileEof = svc->stream_eof(f) ? 1 : 0;
    fileError = svc->stream_error(f) ? 1 : 0;
    // Nothing read and neither indicator set: stop rather than loop on.
    if (!fileEof && !fileError) fileError = 1;
}

void PutOutputLine(void) {
    if (fileError || !outputHandle) return;
    if (GetServices()->write_text(line, outputHandle) < 0) fileError = 1;
}

void CloseFiles(void) {
    const ZEPH_SERVICES *svc = GetServices();
    if (inputHandleStackCursor >= RSP_INPUT_STACK_SIZE)
        inputHandleStackCursor = RSP_INPUT_STACK_SIZE - 1;
    for (; inputHandleStackCursor >= 0; --inputHandleStackCursor) {
        FILE *&slot = inputHandleStack[inputHandleStackCursor];
        if (slot) svc->close_stream(slot);
        slot = nullptr;
    }
    if (outputHandle) {
        // The last buffered lines are written on close; a failure loses them.
        if (svc->close_stream(outputHandle) != 0) fileError = 1;
        outputHandle = nullptr;
    }
}
