// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The one list of return codes (api/return_codes.def) against the stand-in
// node's own header for its kernel queries and its programs' exit
// statuses: a row that disagrees with node_codes.h fails the build.
#include "standin/node_codes.h"

#define NODE_QUERY_RESULT(name, value, meaning)                                                    \
    static_assert((name) == (value), #name " as the list gives it");
#define NODE_EXIT(program, name, value, meaning)                                                   \
    static_assert((name) == (value), #name " as the list gives it");
#include "api/return_codes.def"
