// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The start command's options of the response-file fields.
#include "tools/zephctl/vocabulary/start_options.h"

#include <cstring>

#include "api/tool_door.h"

namespace zephctl {

namespace {

// Keeps the command line's wording for a fixed set of block fields and hands out a row by field
// name with a linear search. The rows are static, so a returned pointer stays valid for the whole
// run. A row that stops early takes FieldOption's null defaults: conwait_secs says nothing of an
// absent value, while cp_alias has the words but no fill function.
const FieldOption fieldOptions[] = {
    {"fqcp_name", "-n,--fqcp-name", "NAME",
     "Fully qualified control-point name NETID.NAME, up to 17 bytes; the name part may hold "
     "'*' wildcards (not first)"},
    {"cp_alias", "-a,--cp-alias", "ALIAS", "Control-point alias, up to 8 bytes",
     "the control-point name"},
    {"domain_name_suffix", "--suffix", "DOMAIN",
     "Domain-name suffix of the KORVEL transport, up to 220 bytes", "the library's default",
     DefaultDomainSuffix},
    {"conwait_secs", "--conwait-secs", "SECS", "Connection wait"},
    {"connection_retry_secs", "--connection-retry-secs", "SECS", "Connection retry"},
    {"unacked_dg_retry_secs", "--unacked-dg-retry-secs", "SECS", "Unacknowledged datagram retry"},
    {"unsent_dg_retry_secs", "--unsent-dg-retry-secs", "SECS", "Unsent datagram retry"},
    {"inactivity_timer_secs", "--inactivity-timer-secs", "SECS", "Inactivity timer"},
};

} // namespace

const FieldOption *StartFieldOption(const char *fieldName) {
    if (!fieldName) return nullptr;
    // strcmp compares contents, so the caller may pass any string, not just the table's own
    // literal.
    for (const FieldOption &o : fieldOptions)
        if (strcmp(o.field, fieldName) == 0) return &o;
    return nullptr;
}

} // namespace zephctl
