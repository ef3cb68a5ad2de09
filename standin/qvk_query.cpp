// The stand-in node's kernel queries.
#include <string.h>

#include "QVKAPI.h"

extern "C" uint32_t QvkQueryServices(uint32_t, uint32_t, QVKKERNELQSERV *rec, uint32_t *) {
    memset(rec, ' ', 16);
    return 0;
}

extern "C" uint32_t QvkQueryStatus(uint32_t, uint32_t *status, char *) {
    *status = 0;
    return 0;
}
