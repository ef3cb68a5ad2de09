#!/usr/bin/env bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The worked examples of zephctl(1), WILDCARDS, are what the library makes:
# each row's address, mask and template, through zephctl names, give the
# row's name.
#   wildcard_table.sh ZEPHCTL PAGE
set -euo pipefail
zephctl=$1 page=$2
rows=$(awk '/^\.SH WILDCARDS/ { on = 1 } on && /^\.SH / && !/WILDCARDS/ { exit }
            on && /^address / { table = 1; next } table && /^\.fi/ { table = 0 }
            table' "$page")
[ "$(grep -c . <<<"$rows")" -ge 3 ] || { echo "wildcard table: no examples in $page" >&2; exit 1; }
failed=0
while read -r address mask template rest; do
    want=${rest##* }
    got=$("$zephctl" --json names "$template" -m "$mask" -s "$address/32" |
        sed -n -E 's/^  "name": "(.*)",?$/\1/p')
    if [ "$got" != "$want" ]; then
        echo "wildcard table: $template under $mask at $address gives $got, the page says $want" >&2
        failed=1
    fi
done <<<"$rows"
[ "$failed" -eq 0 ] && echo "wildcard table: $(grep -c . <<<"$rows") examples hold"
exit "$failed"
