// ParseConfig: walks a response file line by line. Read mode fills a
// START_ZEPH block from it; rewrite mode copies it into a temporary file in
// the configuration directory with the ZEPH values put in, adds what is
// missing, and then puts the result in place of ZEPH.RSP in one atomic
// step, so that ZEPH.RSP is always either the old file or the new one.
#include <string.h>

#include "ascii_text.h"
#include "config_path.h"
#include "keyword_table.h"
#include "node/services.h"
#include "parse_state.h"
#include "response_line.h"

// ZEPH.RSP is never more readable than the file it is made from: the new
// file takes the input's read and write bits (under the umask), and its
// owner may always write it. Should the input's mode be unknown, only the
// owner may read it.
static uint32_t NewFileMode(FILE *input) {
    uint32_t mode = 0600;
    if (GetServices()->stream_mode(input, &mode) != 0) mode = 0600;
    return (mode & 0666) | 0200;
}

static void SetFailureCodes(START_ZEPH *vcbP) {
    vcbP->primary_rc = PRC_ZEPH_FAILURE;
    vcbP->secondary_rc = SRC_CONFIG_FAILED;
}

static void FailParse(START_ZEPH *vcbP) {
    SetFailureCodes(vcbP);
    CloseFiles();
}

// A rewrite that fails once its temporary file exists removes that file
// (a full file system must not stay full): the directory is left holding
// what it held before.
static void FailRewrite(START_ZEPH *vcbP, const char *tempFileName) {
    FailParse(vcbP);
    if (tempFileName[0]) GetServices()->remove_file(tempFileName);
}

// The nesting count follows the line as read. A line to be replaced whose
// value opens a level would leave the new file with one '(' fewer than the
// count and so unbalanced: such a rewrite fails instead.
static int OpensALevel(void) {
    return value[0] == '(';
}

// A keyword inside an open recognised section: handles it, or closes the
// section on its ')' line at level 1. 0 done, 1 failure.
static int ActInSection(START_ZEPH *vcbP, RSP_SECTION section, int *inSection) {
    const RSP_KEYWORD *entry = FindSectionKeyword(section, keyword);
    if (entry) {
        if (!outputHandle) {
            ReadKeywordValue(vcbP, entry, value);
            return 0;
        }
        if (OpensALevel()) return 1;
        return FormatKeywordLine(vcbP, entry, keyword, line, sizeof line);
    }
    if (keyword[0] == ')' && parenLevel == 1) *inSection = 0;
    return 0;
}

// A keyword at the top level, where no recognised section is open.
static int ActAtTopLevel(void) {
    if (AsciiEqualNoCase(keyword, "qvusercfg")) {
        foundQvUserCfg = 1;
        if (!outputHandle) return 0;
        if (OpensALevel()) return 1;
        int n = snprintf(line, sizeof line, "%s = %s\n", keyword, "ZEPH");
        return (n < 0 || (size_t)n >= sizeof line) ? 1 : 0;
    }
    if (AsciiEqualNoCase(keyword, "local_cp")) {
        inLocalCp = foundLocalCp = 1;
    } else if (AsciiEqualNoCase(keyword, "sna_defaults")) {
        inSnaDefaults = foundSnaDefaults = 1;
    } else if (AsciiEqualNoCase(keyword, "korvel")) {
        inKorvel = foundKorvel = 1;
    }
    return 0;
}

// Handles the line in `line`; a replacement is formatted into `line`.
// 0 done, 1 failure.
static int HandleLine(START_ZEPH *vcbP) {
    const char *first = SkipLeadingBlanks(line);
    const char *lineEnd = FindLineEnd(line, first);
    if (!lineEnd) return 1; // too long, unterminated, or a NUL inside
    if (IsPassThroughLine(first)) {
        PutOutputLine();
        return 0;
    }
    if (SplitKeywordLine(first, lineEnd, keyword, sizeof keyword, value, sizeof value) != 0)
        return 1;

    int rc = 0;
    if (AsciiEqualNoCase(keyword, "include")) {
        // Written unchanged; opens no file.
    } else if (inLocalCp) {
        rc = ActInSection(vcbP, RSP_LOCAL_CP, &inLocalCp);
    } else if (inSnaDefaults) {
        rc = ActInSection(vcbP, RSP_SNA_DEFAULTS, &inSnaDefaults);
    } else if (inKorvel) {
        rc = ActInSection(vcbP, RSP_KORVEL, &inKorvel);
    } else if (parenLevel == 0) {
        rc = ActAtTopLevel();
    }
    if (rc != 0) return 1;

    // Nesting follows the line as read, not its replacement.
    if (value[0] == '(') {
        ++parenLevel;
    } else if (keyword[0] == ')') {
        if (--parenLevel < 0) return 1;
    }
    PutOutputLine();
    return 0;
}

// Reads every line of the input stack. 0 done, 1 failure.
static int ReadAllLines(START_ZEPH *vcbP) {
    const ZEPH_SERVICES *svc = GetServices();
    while (inputHandleStackCursor >= 0) {
        GetInputLine();
        while (!fileEof && !fileError) {
            if (HandleLine(vcbP) != 0) return 1;
            GetInputLine();
        }
        if (fileError) return 1;
        FILE *&slot = inputHandleStack[inputHandleStackCursor];
        svc->close_stream(slot);
        slot = nullptr;
        --inputHandleStackCursor;
        fileEof = 0;
    }
    return 0;
}

// The user-configuration line and, in rewrite mode, the KORVEL section,
// where the file had none. 0 done, 1 failure.
static int AddMissingLines(const START_ZEPH *vcbP) {
    if (!foundQvUserCfg) {
        snprintf(line, sizeof line, "%s = %s\n", "QvUserCfg", "ZEPH");
        PutOutputLine();
    }
    if (!foundKorvel && outputHandle) {
        for (int n = 0;; ++n) {
            int rc = FormatKorvelLine(vcbP, n, line, sizeof line);
            if (rc < 0) break;
            if (rc > 0) return 1;
            PutOutputLine();
        }
    }
    return fileError ? 1 : 0;
}

void ParseConfig(START_ZEPH *vcbP, const char *configPath, const char *inputConfig,
                 const char *outputConfig) {
    if (!vcbP) return;
    ResetParseState();
    const ZEPH_SERVICES *svc = GetServices();

    // An empty directory would put the files at the root of the file system.
    if (!configPath || !*configPath || !inputConfig ||
        FormConfigPath(inputFileName, sizeof inputFileName, configPath, inputConfig, ".RSP") != 0) {
        SetFailureCodes(vcbP);
        return;
    }
    inputHandleStack[0] = svc->open_read(inputFileName);
    if (!inputHandleStack[0]) {
        SetFailureCodes(vcbP);
        return;
    }
    inputHandleStackCursor = 0;

    char tempFileName[RSP_PATH_SIZE] = "";
    if (outputConfig) {
        if (FormConfigPath(outputFileName, sizeof outputFileName, configPath, "ZEPH", ".RSP") !=
            0) {
            outputFileName[0] = '\0';
            FailParse(vcbP);
            return;
        }
        // Named, created and opened in one step: no other file can take its place.
        outputHandle = svc->create_temp(configPath, "ZEPH", NewFileMode(inputHandleStack[0]),
                                        tempFileName, sizeof tempFileName);
        if (!outputHandle) {
            FailParse(vcbP);
            return;
        }
    }

    tempFileName[sizeof tempFileName - 1] = '\0';
    if (ReadAllLines(vcbP) != 0 || parenLevel != 0 || AddMissingLines(vcbP) != 0) {
        FailRewrite(vcbP, tempFileName);
        return;
    }
    // The new content is on disk before it takes the place of ZEPH.RSP.
    if (outputHandle && svc->flush_to_disk(outputHandle) != 0) {
        FailRewrite(vcbP, tempFileName);
        return;
    }
    CloseFiles();
    if (!outputConfig) return;
    if (fileError) {
        FailRewrite(vcbP, tempFileName);
        return;
    }
    // After the rename the temporary name is gone.
    if (svc->replace_file(tempFileName, outputFileName) != 0) FailRewrite(vcbP, tempFileName);
}
