// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// QVSETUP.EXE /R FILE [/Q]: checks a response file and records it as the
// node's prepared configuration. Exit 0, 4 with warnings only, or a
// failure code with one line on stderr (node_codes.h).
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "standin/node_codes.h"
#include "standin/node_state.h"
#include "standin/response_check.h"

// Turns a response file into the node's prepared configuration. The command line is parsed first,
// then the name, the file's readability and its contents are checked, and only then is the node
// home looked up. SetPreparedConfig comes last, so a failure at any earlier step leaves the node's
// state as it was. It receives the name and the resolved path, not the contents.
static int Usage() {
    fprintf(stderr, "usage: QVSETUP.EXE /R FILE [/Q]\n");
    return NODE_EXIT_USAGE;
}

int main(int argc, char **argv) {
    const char *file = nullptr;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        // A second /R, or an /R with nothing after it, falls through to the usage message. The
        // argument after /R is taken as it stands: "/R /Q" names a file "/Q" and does not set
        // quiet.
        if (strcasecmp(argv[i], "/R") == 0 && i + 1 < argc && !file) {
            file = argv[++i];
        } else if (strcasecmp(argv[i], "/Q") == 0 && !quiet) {
            quiet = true;
        } else {
            return Usage();
        }
    }
    if (!file || !*file) return Usage();

    char name[NODE_CONFIG_NAME_LEN];
    if (GetConfigName(file, name, sizeof name) != NODE_HOME_OK) {
        fprintf(stderr,
                "QVSETUP.EXE: %s: not a configuration file NAME.RSP (NAME: 1 to 8 of "
                "A-Z a-z 0-9 $ @ # _ -)\n",
                file);
        return SETUP_EXIT_BAD_NAME;
    }
    FILE *f = fopen(file, "rb");
    char real[PATH_MAX];
    // The resolved path is what gets recorded, so it does not depend on the directory QVSETUP.EXE
    // was run from.
    if (!f || !realpath(file, real)) {
        // Saved first because fclose may change errno.
        int err = errno;
        if (f) fclose(f);
        fprintf(stderr, "QVSETUP.EXE: %s: %s\n", file, strerror(err));
        return SETUP_EXIT_UNREADABLE;
    }
    RESPONSE_CHECK check;
    CheckResponseFile(f, &check);
    fclose(f);
    // Warnings do not stop the preparation; they only change the exit code at the end.
    if (check.result != NODE_EXIT_OK && check.result != SETUP_EXIT_WARNINGS) {
        if (check.line)
            fprintf(stderr, "QVSETUP.EXE: %s: line %u: %s\n", file, check.line, check.message);
        else
            fprintf(stderr, "QVSETUP.EXE: %s: %s\n", file, check.message);
        return check.result;
    }

    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) {
        fprintf(stderr, "QVSETUP.EXE: no node home: no QV.INI in the directories of DPATH\n");
        return NODE_EXIT_NO_HOME;
    }
    int rc = SetPreparedConfig(home, name, real);
    if (rc != NODE_HOME_OK) {
        fprintf(stderr, "QVSETUP.EXE: %s: %s\n", home, DescribeNodeHomeResult(rc));
        return NODE_EXIT_STATE;
    }
    // Printed even with /Q, which silences only the success line below.
    if (check.result == SETUP_EXIT_WARNINGS)
        fprintf(stderr, "QVSETUP.EXE: %s: %s\n", file, check.message);
    if (!quiet) printf("QVSETUP.EXE: configuration %s prepared from %s\n", name, real);
    return check.result;
}
