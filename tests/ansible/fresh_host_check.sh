#!/usr/bin/env bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# The fleet playbook (examples/fleet/site.yml) in check and diff mode on
# fresh hosts: no node home yet. The play must plan the first run without
# failing - the home it would make, the node that would start, the LUs
# that would be defined - show the response file's diff in one line-ending
# convention, and leave nothing behind. Two inventory hosts on the local
# connection (each the other's partner), zephctl of the build tree.
#
#   fresh_host_check.sh ZEPHCTL
set -euo pipefail
zephctl=${1:?usage: fresh_host_check.sh ZEPHCTL}
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "$(dirname "$zephctl")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zeph-fresh-check.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/tmp"

cat >"$work/inventory.yml" <<INVENTORY
zeph:
  hosts:
    ws1: {ansible_host: 192.0.2.1}
    ws2: {ansible_host: 192.0.2.2}
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
INVENTORY
# Names without wildcards: this host's own address does not matter.
cat >"$work/vars.yml" <<VARS
zeph_environment:
  PATH: $bin:/usr/bin:/bin
  DPATH: $work/fresh/node
  ZEPH_DEFAULTS_FILE: $work/no-defaults
  TMPDIR: $work/tmp
zeph_cp_template: NETA.CPFRESH
zeph_lu_template: LUFRESH
VARS

fail() {
    echo "fresh host check: $*" >&2
    echo "--- the play's output:" >&2
    cat "$work/out" >&2
    exit 1
}
rc=0
ANSIBLE_COLLECTIONS_PATH=$root ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 \
    ansible-playbook -i "$work/inventory.yml" "$root/examples/fleet/site.yml" \
    -e "@$work/vars.yml" --check --diff >"$work/out" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "ansible-playbook --check --diff exited $rc"
for host in ws1 ws2; do
    grep -Eq "^$host +: ok=2 +changed=2 +unreachable=0 +failed=0" "$work/out" ||
        fail "$host: not two planned changes without failure"
done
grep -q "^+$work/fresh/node/QV.INI\$\|^+$work/fresh/node\$" "$work/out" ||
    fail "the home that would be made is not shown"
grep -q "no node home at $work/fresh/node yet" "$work/out" ||
    fail "the apply does not say that it plans for the home to be made"
grep -q '^+QVUSERCFG = ZEPH' "$work/out" || fail "the node's start is not planned"
grep -q '^+local_lus LUFRESH: defined' "$work/out" || fail "the local LU is not planned"
grep -q '^+partner_lus NETA.LUFRESH: defined' "$work/out" || fail "the partner LU is not planned"
# One line-ending convention: the diff shows the lines that change, not the
# whole default configuration removed and added again.
if grep -q $'\r' "$work/out"; then fail "a diff line carries a carriage return"; fi
removed=$(grep -c '^-[^-]' "$work/out" || true)
[ "$removed" -le 10 ] || fail "$removed lines removed: the diff is not of the changed lines"
# Check mode made nothing, not even its scratch home.
[ ! -e "$work/fresh" ] || fail "check mode made $work/fresh"
[ -z "$(ls -A "$work/tmp")" ] || fail "check mode left $(ls "$work/tmp")"
echo "fresh host check: --check --diff plans the first run on fresh hosts"
