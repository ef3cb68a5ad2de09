#!/usr/bin/env bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Many hosts, one template. Builds a small network of test hosts in network
# namespaces of its own: a hub namespace holding a bridge, and HOSTS host
# namespaces, each joined to the bridge by a veth pair and given an address
# of 10.213.0.0/24, which exists only inside these namespaces (there is no
# route out of them, and the probe sends no traffic at all). Each host runs
# with its own host name (UTS namespace) and its own hosts file (a private
# mount namespace with the file bind-mounted over /etc/hosts), and runs the
# probe: it defines its local LU from the template and a partner LU for
# every other host by that host's name. The check: the partner name that
# host A derives for host B equals the local name B derives for itself, and
# the local names are unique.
#
# Usage: many_hosts.sh PROBE [HOSTS]
# Exits 0 when the check holds, 1 when it does not, 77 (skipped) where
# namespaces cannot be made. Everything it makes is removed on exit.
set -u

probe=${1:?usage: many_hosts.sh PROBE [HOSTS]}
hosts=${2:-32}
template="LU***"
mask="255.255.255.0"
netid="NETA"

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/netns.sh
. "$here/../support/netns.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}
why=$(netns_usable 2>&1) || skip "$why"
[ -x "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
[ "$hosts" -ge 2 ] && [ "$hosts" -le 200 ] || { echo "FAIL: 2 to 200 hosts"; exit 1; }

work=$(mktemp -d /tmp/zeph-hosts-XXXXXX) || exit 1
cleanup() {
    netns_end
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

netns_reap_stale zh
netns_begin "zh$$" 2>"$work/why" || skip "$(cat "$work/why")"

name_of() { printf 'ws-h%02d' "$1"; }
addr_of() { echo "10.213.0.$((10 + $1))"; }

# The hosts: namespace, veth pair to the bridge, address, loopback.
for i in $(seq 1 "$hosts"); do
    netns_join "$netns_tag-h$i" "p$i" "$(addr_of "$i")" || { echo "FAIL: host $i"; exit 1; }
done

# Each host's own hosts file: itself and every other host.
for i in $(seq 1 "$hosts"); do
    f="$work/hosts-$i"
    {
        echo "127.0.0.1 localhost"
        echo "$(addr_of "$i") $(name_of "$i")"
        for j in $(seq 1 "$hosts"); do
            [ "$j" -eq "$i" ] || echo "$(addr_of "$j") $(name_of "$j")"
        done
    } >"$f"
done

# Run the probe on every host.
for i in $(seq 1 "$hosts"); do
    peers=()
    for j in $(seq 1 "$hosts"); do
        [ "$j" -eq "$i" ] || peers+=("$(name_of "$j")")
    done
    netns_host "$(name_of "$i")" --netns "$netns_tag-h$i" --hosts "$work/hosts-$i" -- \
        "$probe" "$template" "$mask" "$netid" "${peers[@]}" \
        >"$work/out-$i" 2>&1
    rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "FAIL: host $(name_of "$i") exited $rc:"
        cat "$work/out-$i"
        exit 1
    fi
done

# The check.
for i in $(seq 1 "$hosts"); do
    awk -v host="$(name_of "$i")" -v addr="$(addr_of "$i")" '
        $1 == "HOST" { print "HOST", host, $2, addr, $3 }
        $1 == "LOCAL" { print "LOCAL", host, $2 }
        $1 == "PARTNER" { print "PARTNER", host, $2, $3 }
        $1 == "ERROR" || $1 == "UNKNOWN" { print "BAD", host, $0 }
    ' "$work/out-$i"
done >"$work/all"

awk -v hosts="$hosts" '
    $1 == "HOST" {
        if ($2 != $3) { print "FAIL: host " $2 " calls itself " $3; bad = 1 }
        if ($4 != $5) { print "FAIL: host " $2 " resolves itself to " $5 ", not " $4; bad = 1 }
        next
    }
    $1 == "LOCAL" { local[$2] = $3; count[$3]++; nlocal++; next }
    $1 == "PARTNER" { pair[$2, $3] = $4; npartner++; next }
    $1 == "BAD" { print "FAIL: " $0; bad = 1 }
    END {
        if (nlocal != hosts) { print "FAIL: " nlocal " local LUs for " hosts " hosts"; bad = 1 }
        if (npartner != hosts * (hosts - 1)) {
            print "FAIL: " npartner " partner LUs, want " hosts * (hosts - 1); bad = 1
        }
        for (n in count) if (count[n] > 1) { print "FAIL: local name " n " on " count[n] " hosts"; bad = 1 }
        for (k in pair) {
            split(k, ab, SUBSEP)
            if (!(ab[2] in local)) { print "FAIL: no local LU on " ab[2]; bad = 1; continue }
            if (pair[k] != local[ab[2]]) {
                print "FAIL: " ab[1] " derives " pair[k] " for " ab[2] ", which calls itself " local[ab[2]]
                bad = 1
            }
        }
        if (!bad) printf "many hosts: %d hosts, %d unique local names, %d partner names, each equal to its partner'"'"'s own\n", hosts, nlocal, npartner
        exit bad
    }
' "$work/all"
