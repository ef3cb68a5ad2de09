#!/usr/bin/env bash
# Runs the two examples against a stand-in node of their own:
#   run_examples.sh ZEPHCTL DEFINE_LOCAL_LU DEFINE_PARTNERS
# creates a node home in a temporary directory (zephctl node init, which
# also puts the node's programs on PATH), starts the node and defines a
# local LU, defines partners for three loopback hosts, checks the node's
# record of them, and stops the node. The node and the directory go away
# whatever happens.
set -euo pipefail
zephctl=$1
local_lu=$2
partners=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/zeph-examples.XXXXXX")
cleanup() {
    "$zephctl" stop >/dev/null 2>&1 || true
    rm -rf -- "$work"
}
trap cleanup EXIT

eval "$("$zephctl" node init "$work/node")"
export DPATH PATH

"$local_lu" 'ZEPHNET.CP***' 'LU***'
"$partners" 'ZEPHNET.PL***' 127.0.0.1 127.0.0.2 localhost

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
