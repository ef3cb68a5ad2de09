# shellcheck shell=bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# Test hosts of the test's own on this machine, for the tests that need
# more than one host: network namespaces joined by a bridge, and hosts with
# a host name (UTS namespace) and files of their own (a private mount
# namespace, with the test's files bound over /etc/hosts, /root, ...).
# The networks exist only inside the namespaces: no route leads out.
#
# Source it, then:
#   netns_usable || skip ...        root, ip, unshare, and namespaces that can be made
#   netns_reap_stale PREFIX         namespaces PREFIX<pid>-* of runs that were killed
#   netns_begin TAG                 the hub TAG-hub with its bridge; netns_end on exit
#   netns_join NS VETH ADDRESS      namespace NS on the bridge at ADDRESS (/24)
#   netns_host NAME [OPTIONS] -- COMMAND...
#                                   COMMAND run as host NAME (exec'ed, so a caller
#                                   may wait for it or take its pid)
#   netns_end                       every process of TAG-* ended, the namespaces removed
# Each function returns non-zero with a message on stderr when it fails.

# The run's tag, set by netns_begin: every namespace of the run is TAG-*.
netns_tag=${netns_tag:-}

# 0 when namespaces can be made here.
netns_usable() {
    [ "$(id -u)" -eq 0 ] || { echo "network namespaces need root" >&2; return 1; }
    local c
    for c in ip unshare nsenter mount; do
        command -v "$c" >/dev/null 2>&1 || { echo "no '$c' command" >&2; return 1; }
    done
    unshare --uts --mount --net true 2>/dev/null || { echo "namespaces cannot be made here" >&2; return 1; }
}

# netns_reap_stale PREFIX: the namespaces PREFIX<pid>-* whose shell <pid>
# is gone (a run killed before its cleanup), their processes ended.
netns_reap_stale() {
    local prefix=$1 ns pid pids
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
        case "$ns" in "$prefix"[0-9]*-*) ;; *) continue ;; esac
        pid=${ns#"$prefix"}
        pid=${pid%%-*}
        kill -0 "$pid" 2>/dev/null && continue
        pids=$(ip netns pids "$ns" 2>/dev/null)
        # shellcheck disable=SC2086 # one pid a word
        [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    done
    return 0
}

# netns_begin TAG: the hub namespace TAG-hub holding the bridge br0.
netns_begin() {
    netns_tag=$1
    ip netns add "$netns_tag-hub" 2>/dev/null || { echo "network namespaces cannot be created here" >&2; return 1; }
    ip -n "$netns_tag-hub" link add br0 type bridge 2>/dev/null || { echo "no bridge in a network namespace" >&2; return 1; }
    ip -n "$netns_tag-hub" link set br0 up && ip -n "$netns_tag-hub" link set lo up
}

# netns_join NS VETH ADDRESS: namespace NS, joined to the bridge by the
# veth pair VETH (the hub's end) / eth0 (its own), at ADDRESS/24.
netns_join() {
    local ns=$1 veth=$2 addr=$3 hub="$netns_tag-hub"
    ip netns add "$ns" || { echo "cannot add namespace $ns" >&2; return 1; }
    ip -n "$hub" link add "$veth" type veth peer name eth0 netns "$ns" ||
        { echo "cannot add the veth pair of $ns" >&2; return 1; }
    ip -n "$hub" link set "$veth" master br0 up &&
        ip -n "$ns" link set lo up &&
        ip -n "$ns" addr add "$addr/24" dev eth0 &&
        ip -n "$ns" link set eth0 up
}

# netns_host NAME [--netns NS | --no-net] [--hosts FILE] [--root DIR]
#            [--nsswitch FILE] -- COMMAND...
# Runs COMMAND as the host NAME: its host name, FILE bound over
# /etc/hosts, DIR over /root, FILE over /etc/nsswitch.conf; in network
# namespace NS, or (--no-net) in one of its own holding nothing.
netns_host() {
    local name=$1 netns="" nonet=0 hosts="" root="" nsswitch=""
    shift
    while [ $# -gt 0 ]; do
        case $1 in
        --netns) netns=$2; shift 2 ;;
        --no-net) nonet=1; shift ;;
        --hosts) hosts=$2; shift 2 ;;
        --root) root=$2; shift 2 ;;
        --nsswitch) nsswitch=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "netns_host: unknown option $1" >&2; return 2 ;;
        esac
    done
    local run=()
    [ -n "$netns" ] && run=(ip netns exec "$netns")
    local flags=(--uts --mount --propagation private)
    [ "$nonet" = 1 ] && flags+=(--net)
    # shellcheck disable=SC2016 # expanded by the inner shell, from its arguments
    "${run[@]}" unshare "${flags[@]}" sh -c '
        hostname "$1" || exit 1
        [ -z "$2" ] || mount --bind "$2" /etc/hosts || exit 1
        [ -z "$3" ] || mount --bind "$3" /root || exit 1
        [ -z "$4" ] || mount --bind "$4" /etc/nsswitch.conf || exit 1
        shift 4
        exec "$@"' sh "$name" "$hosts" "$root" "$nsswitch" "$@"
}

# netns_end: every namespace TAG-*: its processes asked to end, then
# killed, then the namespace removed.
netns_end() {
    [ -n "${netns_tag:-}" ] || return 0
    local ns pids pass
    for pass in TERM KILL; do
        for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
            case "$ns" in "$netns_tag"-*) ;; *) continue ;; esac
            pids=$(ip netns pids "$ns" 2>/dev/null)
            # shellcheck disable=SC2086 # one pid a word
            [ -n "$pids" ] && kill -"$pass" $pids 2>/dev/null
            [ "$pass" = KILL ] && ip netns del "$ns" 2>/dev/null
        done
        [ "$pass" = TERM ] && sleep 0.5
    done
    return 0
}
