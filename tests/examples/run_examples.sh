#!/usr/bin/env bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Runs the two examples against a stand-in node of their own:
#   run_examples.sh ZEPHCTL DEFINE_LOCAL_LU DEFINE_PARTNERS
# creates a node home in a temporary directory (zephctl node init, which
# also puts the node's programs on PATH), starts the node and defines a
# local LU, defines partners for a list of hosts, checks the node's record
# of them, and stops the node. The node and the directory go away whatever
# happens.
#
# Wildcards are filled only from addresses other than loopback. Where this
# host's name has none, the run goes on as a host of its own (a host name
# and a hosts file in UTS and mount namespaces that end with it) when it may
# (root, unshare), else with local names without wildcards. No traffic is
# sent to any of the addresses (192.0.2.0/24 is reserved for documentation).
set -euo pipefail
zephctl=$1
local_lu=$2
partners=$3

has_own_address() {
    getent ahostsv4 "$1" 2>/dev/null | awk '$1 !~ /^127\./ { found = 1 } END { exit !found }'
}

if [ -z "${ZEPH_EXAMPLES_OWN_HOST:-}" ] && ! has_own_address "$(hostname)" &&
    [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1; then
    hosts=$(mktemp "${TMPDIR:-/tmp}/zeph-examples-hosts.XXXXXX")
    printf '127.0.0.1 localhost\n192.0.2.10 zeph-example-host\n192.0.2.30 zeph-example-partner\n' \
        >"$hosts"
    rc=0
    ZEPH_EXAMPLES_OWN_HOST=1 unshare --uts --mount --propagation private sh -c \
        'hostname zeph-example-host && mount --bind "$1" /etc/hosts && shift && exec "$@"' \
        sh "$hosts" bash "$0" "$@" || rc=$?
    rm -f -- "$hosts"
    exit "$rc"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zeph-examples.XXXXXX")
cleanup() {
    "$zephctl" stop >/dev/null 2>&1 || true
    rm -rf -- "$work"
}
trap cleanup EXIT

eval "$("$zephctl" node init "$work/node")"
export DPATH PATH

if has_own_address "$(hostname)"; then
    "$local_lu" 'ZEPHNET.CP***' 'LU***'
else
    echo "run_examples: this host's name has no address but loopback: local names without wildcards"
    "$local_lu" 'ZEPHNET.CP1' 'LU1'
fi
hosts=(192.0.2.21 192.0.2.22)
if has_own_address zeph-example-partner; then
    hosts+=(zeph-example-partner)
fi
"$partners" 'ZEPHNET.PL***' "${hosts[@]}"

status=$("$zephctl" node status --json)
for want in '"state": "active"' '"lu_alias": "LU' '"ZEPHNET.PL'; do
    case $status in
    *"$want"*) ;;
    *)
        echo "run_examples: node status lacks $want:" >&2
        echo "$status" >&2
        exit 1
        ;;
    esac
done
echo "run_examples: ok"
