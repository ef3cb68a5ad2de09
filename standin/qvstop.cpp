// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// QVSTOP ABNORMAL: stops the running stand-in node (SIGTERM, a bounded
// wait, then SIGKILL) and clears its running state; the definitions stay.
// Exits 0 also when no node runs (node_codes.h).
#include <stdio.h>
#include <strings.h>

#include "standin/node_codes.h"
#include "standin/node_state.h"

int main(int argc, char **argv) {
    if (argc != 2 || strcasecmp(argv[1], "ABNORMAL") != 0) {
        fprintf(stderr, "usage: QVSTOP ABNORMAL\n");
        return NODE_EXIT_USAGE;
    }
    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) {
        fprintf(stderr, "QVSTOP: no node home: no QV.INI in the directories of DPATH\n");
        return NODE_EXIT_NO_HOME;
    }
    int rc = StopNode(home);
    if (rc == NODE_HOME_OK) return NODE_EXIT_OK;
    fprintf(stderr, "QVSTOP: %s: %s\n", home, DescribeNodeHomeResult(rc));
    return rc == NODE_HOME_STOP_FAILED ? STOP_EXIT_FAILED : NODE_EXIT_STATE;
}
