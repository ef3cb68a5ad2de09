// The one list of return codes (return_codes.def) against the headers that
// callers compile with: ZEPHAPI.h for the library's codes, APPCCFG.h for
// the stand-in node's. The headers' values are the interface; a row of the
// list that disagrees with them fails the build.
#include "node/APPCCFG.h"
#include "api/ZEPHAPI.h"

#define ZEPH_PRIMARY(name, value, meaning)                                                         \
    static_assert((name) == (value) && (value) <= 0xFFFFu, #name " as the list gives it");
#define ZEPH_SECONDARY(name, value, meaning)                                                       \
    static_assert((name) == (value), #name " as the list gives it");
#define NODE_PRIMARY(name, value, meaning)                                                         \
    static_assert((name) == (value) && (value) <= 0xFFFFu, #name " as the list gives it");
#define NODE_SECONDARY(name, value, meaning)                                                       \
    static_assert((name) == (value), #name " as the list gives it");
#include "api/return_codes.def"
