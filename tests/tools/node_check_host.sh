#!/usr/bin/env bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# zephctl node check, its host-address check on hosts of the test's own: a
# UTS namespace with its own host name, a private mount namespace with its
# own hosts file and a name service that reads files only, and an empty
# network namespace, so that no lookup can leave the host.
#
# Usage: node_check_host.sh ZEPHCTL
# Exits 0 when every case holds, 1 when one does not, 77 (skipped) where
# namespaces cannot be made.
set -u

zephctl=${1:?usage: node_check_host.sh ZEPHCTL}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/netns.sh
. "$here/../support/netns.sh"
skip() {
    echo "SKIP: $*"
    exit 77
}
why=$(netns_usable 2>&1) || skip "$why"
command -v python3 >/dev/null 2>&1 || skip "no python3 to read the JSON"

work=$(mktemp -d /tmp/zeph-check-host-XXXXXX) || exit 1
trap 'rm -rf -- "$work"' EXIT
printf 'hosts: files\n' >"$work/nsswitch.conf"

failed=0
# on_host COMMAND...: as the host zephcheck, with the hosts file of the
# case, resolving from files only, in a network of its own with nothing.
on_host() {
    netns_host zephcheck --no-net --hosts "$work/hosts" --nsswitch "$work/nsswitch.conf" -- "$@"
}
# case NAME HOSTS-LINES EXPECT-OK EVIDENCE
case_() {
    local name=$1 lines=$2 want=$3 evidence=$4
    printf '%b' "$lines" >"$work/hosts"
    local out
    out=$(on_host "$zephctl" node check --json)
    local got
    got=$(printf '%s' "$out" | python3 -c '
import json, sys
c = json.load(sys.stdin)["checks"][-1]
print("ok" if c["ok"] else "fail")
print(c["subject"] + " " + c["reason"])')
    local verdict=${got%%$'\n'*} said=${got#*$'\n'}
    if [ "$verdict" != "$want" ] || [[ "$said" != *"$evidence"* ]]; then
        echo "FAIL: $name: got '$verdict' '$said', want '$want' with '$evidence'"
        failed=1
    else
        echo "ok: $name"
    fi
}

case_ "own address" '127.0.0.1 localhost\n10.9.8.7 zephcheck\n' ok "zephcheck (10.9.8.7)"
case_ "loopback only" '127.0.0.1 localhost\n127.0.1.1 zephcheck\n' fail \
    "only to the loopback address 127.0.1.1"
case_ "loopback first, then its own" '127.0.1.1 zephcheck\n10.9.8.7 zephcheck\n' ok \
    "zephcheck (10.9.8.7)"
case_ "not resolvable" '127.0.0.1 localhost\n' fail "does not resolve"

# node status names the address the local wildcards are filled from.
"$zephctl" node init "$work/home" >/dev/null || exit 1
printf '127.0.1.1 zephcheck\n10.9.8.7 zephcheck\n' >"$work/hosts"
# shellcheck disable=SC2016 # expanded by the inner shell, from its arguments
out=$(on_host sh -c '"$1" --home "$2" node status --json; "$1" --home "$2" node status' \
    sh "$zephctl" "$work/home")
if [[ $out == *'"local_host": "zephcheck"'* && $out == *'"local_address": "10.9.8.7"'* &&
    $out == *'local address    10.9.8.7 (zephcheck)'* ]]; then
    echo "ok: node status shows the local address"
else
    echo "FAIL: node status does not show 10.9.8.7 for zephcheck: $out"
    failed=1
fi
exit $failed
