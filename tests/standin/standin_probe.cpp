// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// A second process for the stand-in node's tests: defines LUs through the
// node's APPC entry and lists what the node home holds.
//   standin_probe local NAME ALIAS         prints "PRC SRC" in hex
//   standin_probe partner FQNAME ALIAS [ALT...]
//   standin_probe many PREFIX COUNT        defines PREFIX000.. PREFIXnnn
//   standin_probe list                     "L name alias", "P name alias alt,.."
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "node/APPCDEF.h"
#include "names/names.h"
#include "standin/node_home.h"

// Blanks go in first and the text over them, so a short text ends up blank-padded, a long one is
// cut at width, and no NUL is stored: "LU1" in 8 bytes is followed by five blanks.
static void PutAscii(unsigned char *field, size_t width, const char *text) {
    memset(field, ' ', width);
    memcpy(field, text, strnlen(text, width));
}

static int DefineLocal(const char *name, const char *alias, bool print) {
    DEFINE_LOCAL_LU_ZEPH b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_NODE_DEFINE_LOCAL_LU;
    PutAscii(b.lu_name, 8, name);
    // The conversion runs in place over all 8 bytes, padding included, so the field must be filled
    // first. The alias is left in ASCII.
    Asc2Bcd(b.lu_name, b.lu_name, 8);
    PutAscii(b.lu_alias, 8, alias);
    APPC(&b);
    if (print) printf("%04X %08X\n", b.primary_rc, b.secondary_rc);
    return b.primary_rc == 0 ? 0 : 1;
}

static int DefinePartner(int argc, char **argv) {
    int n = argc - 4;
    // The alternate aliases follow the fixed part in one buffer, 8 bytes each: with argc 6, n is 2
    // and they start at sizeof b and sizeof b + 8.
    std::vector<unsigned char> block(DEFINE_PARTNER_LU_SIZE(n), 0);
    DEFINE_PARTNER_LU b;
    memset(&b, 0, sizeof b);
    b.opcode = OP_NODE_DEFINE_PARTNER_LU;
    PutAscii(b.fqplu_name, 17, argv[2]);
    Asc2Bcd(b.fqplu_name, b.fqplu_name, 17);
    PutAscii(b.plu_alias, 8, argv[3]);
    b.num_of_alt_aliases = (unsigned char)n;
    memcpy(block.data(), &b, sizeof b);
    for (int i = 0; i < n; ++i)
        PutAscii(block.data() + sizeof b + 8 * i, 8, argv[4 + i]);
    APPC(block.data());
    // APPC worked on the buffer, not on b, so the return codes have to be copied back before they
    // are printed.
    memcpy(&b, block.data(), sizeof b);
    printf("%04X %08X\n", b.primary_rc, b.secondary_rc);
    return 0;
}

static int List() {
    char home[NODE_PATH_LEN];
    if (FindNodeHome(home, sizeof home) != NODE_HOME_OK) return 1;
    std::vector<NODE_LOCAL_LU> locals;
    std::vector<NodePartnerLu> partners;
    // Both lists are read before anything is printed, so a failure gives exit code 1 and no
    // partial listing.
    if (ListLocalLus(home, &locals) != NODE_HOME_OK ||
        ListPartnerLus(home, &partners) != NODE_HOME_OK)
        return 1;
    for (const NODE_LOCAL_LU &lu : locals)
        printf("L %s %s\n", lu.lu_name, lu.lu_alias);
    for (const NodePartnerLu &lu : partners) {
        std::string alts;
        for (size_t i = 0; i < lu.alt_aliases.size(); ++i)
            alts += (i ? "," : "") + lu.alt_aliases[i];
        printf("P %s %s %s\n", lu.fqplu_name, lu.plu_alias, alts.c_str());
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "local") == 0) return DefineLocal(argv[2], argv[3], true);
    if (argc >= 4 && strcmp(argv[1], "partner") == 0) return DefinePartner(argc, argv);
    if (argc == 2 && strcmp(argv[1], "list") == 0) return List();
    if (argc == 4 && strcmp(argv[1], "many") == 0) {
        int failures = 0, count = atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            char name[16];
            // The number has at least three digits: prefix "LU" and count 12 give LU000 to LU011.
            // PutAscii keeps 8 characters, so the names stay distinct up to 999 only with a prefix
            // of at most five.
            snprintf(name, sizeof name, "%s%03d", argv[2], i);
            failures += DefineLocal(name, name, false);
        }
        printf("%d\n", failures);
        return failures ? 1 : 0;
    }
    fprintf(stderr, "usage: standin_probe local|partner|many|list ...\n");
    return 2;
}
