#!/usr/bin/env bash
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# A fleet of workstations driven by Ansible over SSH, all on this machine.
#
# Builds a network of its own in network namespaces: a hub namespace with a
# bridge, HOSTS workstation namespaces and a controller namespace, each
# joined to the bridge by a veth pair, on 10.214.0.0/24 (which exists only
# inside these namespaces: no route leads out of them). Every workstation
# has its own host name (UTS namespace), its own /etc/hosts and its own
# /root (bind mounts in a private mount namespace; the node home is
# /root/node), and runs Debian's sshd listening only on its own address,
# with a host key made for the run. The controller runs ansible-playbook
# with a client key made for the run and checks every host key against a
# known_hosts file made for the run. The workstations run the zephctl and
# the stand-in node programs of the build tree.
#
# The playbook examples/fleet/site.yml (one zeph.node.apply a host, every
# host's started at once) then
#   1. starts every node from one template and defines the LUs: every host's
#      names are unique, and the partner name host A holds for host B is the
#      local name B derived for itself;
#   2. runs again: changed=0 on every host;
#   3. runs in check mode with a changed template: it fails on every host
#      and names the differing field (restart_on_change off), and reports
#      the change on every host (restart_on_change on); no file changes;
#   4. applies the changed template with restart_on_change: every node then
#      runs it.
# After runs 1 and 4 the playbook's last task (zeph.node.agreement) and
# zephctl fleet agreement over every host's node status say that the names
# agree; then
#   5. disagreements are planted (host 2 given another LU template, host 1
#      a partner at an address no host has, host 3 its name mapped to
#      loopback alone) and the check, from Ansible and from zephctl, must
#      name each of them and nothing else.
# Each phase's wall time is printed ("fleet: time: ..."); with
# ZEPH_FLEET_TASK_TIMES=1 each run is preceded by Ansible's empty task on
# every host, and its time set against three of those.
#
# Usage: fleet.sh [HOSTS]       (2 to 250, default 32)
# Environment: ZEPH_FLEET_BIN (directory of zephctl and the node programs,
# default build/release/bin), ZEPH_FLEET_FORKS (Ansible forks, default the
# hosts, at most 50), ZEPH_FLEET_RUN_LIMIT (seconds per playbook run,
# default 1800), ZEPH_FLEET_TASK_TIMES=1 (also time the parts alone: an SSH
# command, an empty Ansible task, zephctl's partner definitions of one host;
# and print each task's mean and longest time per host), ZEPH_FLEET_KEEP=1
# (keep the work directory, for a look).
# Exits 0 when every check holds, 1 when one does not, 77 (skipped) where
# the namespaces or the programs it needs are missing. Everything it makes
# (namespaces, processes, files) is removed on exit, also when interrupted.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/support/netns.sh
. "$root/tests/support/netns.sh"
hosts=${1:-32}
bindir=${ZEPH_FLEET_BIN:-$root/build/release/bin}
limit=${ZEPH_FLEET_RUN_LIMIT:-1800}
python=/usr/bin/python3
net=10.214.0
mask=255.255.255.0
netid=NETA
cp_template="$netid.CP***"
lu_template="LU***"
new_suffix=fleet.zeph.invalid

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}
case $hosts in '' | *[!0-9]*) fail "usage: fleet.sh [HOSTS], HOSTS 2 to 250" ;; esac
[ "$hosts" -ge 2 ] && [ "$hosts" -le 250 ] || fail "2 to 250 hosts, not $hosts"
forks=${ZEPH_FLEET_FORKS:-$((hosts < 50 ? hosts : 50))}

why=$(netns_usable 2>&1) || skip "$why"
for c in ssh ssh-keygen ansible-playbook timeout; do
    command -v "$c" >/dev/null 2>&1 || skip "no '$c' command"
done
[ -x /usr/sbin/sshd ] || skip "no /usr/sbin/sshd (Debian package openssh-server)"
[ -x "$python" ] || skip "no $python"
for p in zephctl QVSETUP.EXE QVSTART QVSTOP; do
    [ -x "$bindir/$p" ] || fail "no $p in $bindir (build first: cmake --build --preset release)"
done
# The modules need zephctl's JSON interface: start --dry-run, lu list, apply.
"$bindir/zephctl" start --help 2>&1 | grep -q -- '--dry-run' &&
    "$bindir/zephctl" lu list --help >/dev/null 2>&1 &&
    "$bindir/zephctl" apply --help >/dev/null 2>&1 ||
    skip "the zephctl in $bindir has no 'start --dry-run', 'lu list' or 'apply', which the zeph.node modules use"

work=$(mktemp -d "/tmp/zeph-fleet-$$-XXXXXX") || exit 1
chmod 700 "$work"

# Every namespace of this run: its processes ended, then it is removed.
cleanup() {
    trap - EXIT INT TERM
    netns_end
    if [ "${ZEPH_FLEET_KEEP:-0}" = 1 ]; then
        echo "fleet: work directory kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Namespaces and work directories that an earlier run could not remove (it
# was killed): their names carry the pid of a shell that is gone.
netns_reap_stale zf
for d in /tmp/zeph-fleet-[0-9]*-*; do
    [ -d "$d" ] || continue
    pid=${d#/tmp/zeph-fleet-}
    pid=${pid%%-*}
    kill -0 "$pid" 2>/dev/null || rm -rf "$d"
done

now() { date +%s.%N; }
empty=""
# empty_task: Ansible's empty task (ping) on every host, timed into $empty,
# so that each run is set against the floor as the machine stands then.
empty_task() {
    local t
    t=$(now)
    ip netns exec "$ctl" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/ctl-home" LANG=C.UTF-8 \
        ANSIBLE_CONFIG="$work/ansible.cfg" timeout 600 ansible zeph -o -m ansible.builtin.ping \
        >"$work/ping.log" 2>&1 &
    wait $! || fail "ansible ping failed"
    empty=$(since "$t")
    echo "fleet: part: one Ansible task that does nothing, on every host $empty s"
}
# ratio SECONDS: "(R x three empty tasks)" once the empty task was timed.
ratio() {
    [ -n "$empty" ] || return 0
    awk -v s="$1" -v e="$empty" 'BEGIN { if (e > 0) printf " (%.2f x three empty tasks of %.1f s)", s / (3 * e), e }'
}
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
name_of() { printf 'ws-h%03d' "$1"; }
addr_of() { echo "$net.$(($1 + 1))"; }
hostdir() { echo "$work/hosts/$(name_of "$1")"; }

t_setup=$(now)
netns_begin "zf$$" 2>"$work/why" || skip "$(cat "$work/why")"
ctl="$netns_tag-ctl"
join() { netns_join "$@" || fail "cannot join $1 to the bridge"; }
join "$ctl" pc "$net.1"
for i in $(seq 1 "$hosts"); do
    join "$netns_tag-h$i" "p$i" "$(addr_of "$i")"
done

# Keys: the controller's client key, each host's host key, known_hosts.
mkdir -p "$work/ssh" "$work/cp" "$work/ctl-home" "$work/ansible-tmp"
ssh-keygen -q -t ed25519 -N '' -C "zeph-fleet-controller" -f "$work/ssh/id_ed25519" ||
    fail "ssh-keygen failed"
: >"$work/ssh/known_hosts"
hostsfile=$work/hosts.txt
: >"$hostsfile"
for i in $(seq 1 "$hosts"); do
    echo "$(addr_of "$i") $(name_of "$i")"
done >"$work/all-hosts"
for i in $(seq 1 "$hosts"); do
    d=$(hostdir "$i")
    n=$(name_of "$i")
    mkdir -p "$d/root/.ssh"
    chmod 700 "$d" "$d/root" "$d/root/.ssh"
    cp "$work/ssh/id_ed25519.pub" "$d/root/.ssh/authorized_keys"
    chmod 600 "$d/root/.ssh/authorized_keys"
    ssh-keygen -q -t ed25519 -N '' -C "$n" -f "$d/ssh_host_ed25519_key" || fail "ssh-keygen failed"
    echo "$n,$(addr_of "$i") $(cut -d' ' -f1-2 "$d/ssh_host_ed25519_key.pub")" >>"$work/ssh/known_hosts"
    {
        echo "127.0.0.1 localhost"
        cat "$work/all-hosts"
    } >"$d/hosts"
    cat >"$d/sshd_config" <<EOF
ListenAddress $(addr_of "$i"):22
HostKey $d/ssh_host_ed25519_key
PidFile $d/sshd.pid
AuthorizedKeysFile .ssh/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers root
UsePAM no
StrictModes yes
X11Forwarding no
AllowTcpForwarding no
AllowAgentForwarding no
PermitTunnel no
PermitUserEnvironment no
PrintMotd no
MaxStartups 64:30:128
Subsystem sftp internal-sftp
EOF
    echo "$n $(addr_of "$i")" >>"$hostsfile"
done
cat >"$work/ssh/ssh_config" <<EOF
Host *
  User root
  IdentityFile $work/ssh/id_ed25519
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  PasswordAuthentication no
  KbdInteractiveAuthentication no
  BatchMode yes
  ConnectTimeout 20
  ControlMaster auto
  ControlPersist 300s
  ControlPath $work/cp/%C
  ServerAliveInterval 15
EOF

# sshd privilege separation directory, as the openssh-server package makes it.
[ -d /run/sshd ] || mkdir -m 0755 /run/sshd

# Each host: own host name, /etc/hosts and /root; sshd on its own address.
declare -a sshd_pid launcher
for i in $(seq 1 "$hosts"); do
    d=$(hostdir "$i")
    netns_host "$(name_of "$i")" --netns "$netns_tag-h$i" --hosts "$d/hosts" --root "$d/root" -- \
        /usr/sbin/sshd -D -f "$d/sshd_config" -E "$d/sshd.log" </dev/null >/dev/null 2>&1 &
    launcher[i]=$!
done
# on_host I CMD...: runs CMD as host I sees the world (the namespaces of
# its sshd).
on_host() {
    local i=$1
    shift
    nsenter -t "${sshd_pid[i]}" --net --uts --mount env PATH="$bindir:/usr/sbin:/usr/bin:/sbin:/bin" \
        HOME=/root DPATH=/root/node "$@"
}
for i in $(seq 1 "$hosts"); do
    d=$(hostdir "$i")
    for _ in $(seq 1 100); do
        [ -s "$d/sshd.pid" ] && break
        kill -0 "${launcher[i]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$d/sshd.pid" ] || {
        cat "$d/sshd.log" 2>/dev/null
        fail "sshd of $(name_of "$i") did not come up"
    }
    sshd_pid[i]=$(cat "$d/sshd.pid")
done

# The controller: inventory, configuration, its own home.
"$python" "$root/examples/fleet/make_inventory.py" "$hostsfile" -o "$work/inventory.yml" \
    --user root --env "PATH=$bindir:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin" \
    --env DPATH=/root/node --var ansible_python_interpreter=$python ||
    fail "make_inventory.py failed"
cat >"$work/ansible.cfg" <<EOF
[defaults]
inventory = $work/inventory.yml
collections_path = $root
collections_scan_sys_path = False
forks = $forks
interpreter_python = $python
local_tmp = $work/ctl-home/.ansible/tmp
retry_files_enabled = False
timeout = 30
[ssh_connection]
pipelining = True
ssh_args = -F $work/ssh/ssh_config
EOF
echo "fleet: time: setup of $hosts hosts $(since "$t_setup") s"

# playbook LOG ARGS...: ansible-playbook site.yml in the controller namespace.
playbook() {
    local log=$work/$1 rc=0
    shift
    ip netns exec "$ctl" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/ctl-home" \
        LANG=C.UTF-8 ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 \
        ANSIBLE_CALLBACKS_ENABLED=junit JUNIT_HIDE_TASK_ARGUMENTS=true JUNIT_OUTPUT_DIR="$work/junit-${log##*/}" \
        timeout --kill-after=30 "$limit" ansible-playbook "$root/examples/fleet/site.yml" \
        -e "zeph_cp_template=$cp_template" -e "zeph_lu_template=$lu_template" \
        -e "zeph_mask=$mask" -e "zeph_netid=$netid" -e "zeph_controller_zephctl=$bindir/zephctl" \
        "$@" >"$log" 2>&1 &
    # Waiting in the background keeps a TERM to this script prompt.
    wait $! || rc=$?
    [ "${ZEPH_FLEET_TASK_TIMES:-0}" = 1 ] && "$python" "$here/task_times.py" "$work/junit-${log##*/}"
    return $rc
}
# recap LOG: "HOST CHANGED FAILED UNREACHABLE" for each host of the recap.
recap() {
    awk '/^PLAY RECAP/ { on = 1; next }
         on && / : ok=/ {
             c = f = u = ""
             for (k = 1; k <= NF; k++) {
                 split($k, kv, "=")
                 if (kv[1] == "changed") c = kv[2]
                 if (kv[1] == "failed") f = kv[2]
                 if (kv[1] == "unreachable") u = kv[2]
             }
             print $1, c, f, u
         }' "$work/$1"
}
# expect LOG WHAT: every host in the recap; WHAT is the number of tasks that
# changed (none failed), or "failed" (one task failed).
expect() {
    local bad
    bad=$(recap "$1" | awk -v want="$2" -v hosts="$hosts" '
        { n++ }
        want == "failed" && ($3 != 1 || $4 != 0) { print $0 }
        want != "failed" && ($2 != want || $3 != 0 || $4 != 0) { print $0 }
        END { if (n != hosts) print "the recap lists " n + 0 " hosts of " hosts }')
    if [ -n "$bad" ]; then
        echo "fleet: $1 (changed=$2 expected on every host), recap (host changed failed unreachable):"
        echo "$bad" | head -n 20
        tail -n 60 "$work/$1"
        fail "$1: not changed=$2 on every host"
    fi
}
# snapshot FILE: names, sizes, times and contents of every node home's files.
# The LU store's shared-memory index (*-shm) is left out: every reader of
# the store writes it, and it holds no definition.
snapshot() {
    (cd "$work/hosts" &&
        find . -path '*/root/node/*' -type f ! -name '*-shm' -printf '%p %s %T@\n' | sort &&
        find . -path '*/root/node/*' -type f ! -name '*-shm' -print0 | sort -z |
        xargs -0 sha256sum) >"$1"
}
# gather FILE: what every host's node holds, as one JSON object a line.
gather() {
    local i
    for i in $(seq 1 "$hosts"); do
        printf '{"host": "%s", "address": "%s", "status": ' "$(name_of "$i")" "$(addr_of "$i")"
        on_host "$i" zephctl node status --json | tr -d '\n'
        printf ', "start": '
        on_host "$i" zephctl start --json -n "$cp_template" -m "$mask" | tr -d '\n'
        printf '}\n'
    done >"$1"
}

# agreement FILE REPORT: zephctl fleet agreement (as an operator runs it,
# without Ansible) over every host's node status, with the fleet's name and
# address of each; its JSON into REPORT.
agreement() {
    local i
    {
        printf '{"hosts": ['
        for i in $(seq 1 "$hosts"); do
            [ "$i" -gt 1 ] && printf ','
            printf '\n{"host": "%s", "address": "%s", "report": ' "$(name_of "$i")" "$(addr_of "$i")"
            on_host "$i" zephctl node status --json | tr -d '\n'
            printf '}'
        done
        printf ']}\n'
    } >"$1"
    "$bindir/zephctl" fleet agreement --json "$1" >"$2"
}

# 0. Every host answers over SSH with its own host name and its own node.
t=$(now)
ip netns exec "$ctl" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/ctl-home" LANG=C.UTF-8 \
    ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_NOCOLOR=1 timeout --kill-after=30 "$limit" \
    ansible zeph -o -m ansible.builtin.shell \
    -a "echo \"\$(hostname) \$($bindir/zephctl node status --json --home /root/node | tr -d '\\n')\"" \
    >"$work/reach.log" 2>&1 &
wait $!
"$python" "$here/check_reach.py" "$work/reach.log" "$hosts" /root/node ||
    { tail -n 20 "$work/reach.log"; fail "not every host answers over SSH as itself"; }
echo "fleet: time: one command on every host over SSH $(since "$t") s"
[ "${ZEPH_FLEET_REACH_ONLY:-0}" = 1 ] && { echo "fleet: $hosts hosts answer over SSH"; exit 0; }

# The parts of a run, each alone (with ZEPH_FLEET_TASK_TIMES=1).
if [ "${ZEPH_FLEET_TASK_TIMES:-0}" = 1 ]; then
    t=$(now)
    for _ in $(seq 1 20); do
        ip netns exec "$ctl" env -i HOME="$work/ctl-home" PATH=/usr/bin:/bin \
            ssh -F "$work/ssh/ssh_config" "$(addr_of 1)" true || fail "ssh to $(name_of 1) failed"
    done
    echo "fleet: part: one SSH command over the open connection $(awk -v s="$(since "$t")" 'BEGIN { printf "%.0f", s * 1000 / 20 }') ms"
    empty_task
    # In a node home of its own, so that the runs below find host 1 untouched.
    on_host 1 zephctl node init /root/parts >/dev/null || fail "node init of /root/parts failed"
    "$python" -c 'import json, sys
n = int(sys.argv[1])
print(json.dumps({"partner_lus": [{"fqplu_name": sys.argv[2], "ip_address_mask": sys.argv[3],
                                   "partner_hostname": "ws-h%03d" % j} for j in range(2, n + 1)]}))' \
        "$hosts" "$netid.$lu_template" "$mask" >"$(hostdir 1)/root/parts.json"
    for mode in define again dry-run; do
        flag=()
        [ "$mode" = dry-run ] && flag=(--dry-run)
        t=$(now)
        on_host 1 zephctl apply --json --home /root/parts /root/parts.json "${flag[@]}" >/dev/null ||
            fail "zephctl apply $mode failed"
        echo "fleet: part: zephctl apply alone, the $((hosts - 1)) partner LUs of one host ($mode) $(since "$t") s"
    done
    rm -f "$(hostdir 1)/root/parts.json"
    rm -rf "$(hostdir 1)/root/parts"
fi

# 1. First run.
[ "${ZEPH_FLEET_TASK_TIMES:-0}" = 1 ] && empty_task
t=$(now)
playbook run1.log || { tail -n 60 "$work/run1.log"; fail "the first run failed"; }
d=$(since "$t")
echo "fleet: time: first run $d s$(ratio "$d")"
# The node home made by the playbook's first task, then the apply.
expect run1.log 2
gather "$work/nodes1.json"
"$python" "$here/check_names.py" "$work/nodes1.json" "$hosts" "$netid" || fail "names"
grep -q "The names agree across the fleet" "$work/run1.log" || fail "the playbook ran no agreement check"
agreement "$work/fleet1.json" "$work/agreement1.json" || fail "zephctl fleet agreement: not agreed"
"$python" "$here/check_agreement.py" "$work/agreement1.json" "$hosts" || fail "agreement"

# 2. Second run: nothing to do.
[ "${ZEPH_FLEET_TASK_TIMES:-0}" = 1 ] && empty_task
t=$(now)
playbook run2.log || { tail -n 60 "$work/run2.log"; fail "the second run failed"; }
d=$(since "$t")
echo "fleet: time: second run $d s$(ratio "$d")"
expect run2.log 0

# 3. Check mode with a changed template: no file changes.
snapshot "$work/before.snap"
t=$(now)
playbook check-fail.log --check -e "zeph_suffix=$new_suffix"
expect check-fail.log failed
grep -q "domain_name_suffix (requested" "$work/check-fail.log" ||
    fail "check mode does not name the differing field"
echo "fleet: time: check mode, differing configuration refused $(since "$t") s"
[ "${ZEPH_FLEET_TASK_TIMES:-0}" = 1 ] && empty_task
t=$(now)
playbook check.log --check --diff -e "zeph_suffix=$new_suffix" -e zeph_restart_on_change=true ||
    { tail -n 60 "$work/check.log"; fail "the check-mode run failed"; }
d=$(since "$t")
echo "fleet: time: check mode $d s$(ratio "$d")"
expect check.log 1
grep -q "ZEPH.RSP" "$work/check.log" || fail "check mode with --diff shows no ZEPH.RSP diff"
snapshot "$work/after.snap"
if ! cmp -s "$work/before.snap" "$work/after.snap"; then
    diff "$work/before.snap" "$work/after.snap" | head -n 20
    fail "check mode changed files"
fi

# 4. Apply the changed template.
[ "${ZEPH_FLEET_TASK_TIMES:-0}" = 1 ] && empty_task
t=$(now)
playbook restart.log -e "zeph_suffix=$new_suffix" -e zeph_restart_on_change=true ||
    { tail -n 60 "$work/restart.log"; fail "the restart run failed"; }
d=$(since "$t")
echo "fleet: time: restart run $d s$(ratio "$d")"
expect restart.log 1
gather "$work/nodes2.json"
"$python" "$here/check_names.py" "$work/nodes2.json" "$hosts" "$netid" "$new_suffix" ||
    fail "names after the restart"

# 5. Disagreements planted, each named by the check (Ansible's and zephctl's):
# host 2 of another template, host 1 with a partner at an address no host
# has, host 3 (of 3 and more) with its name mapped to loopback alone.
plant=(--template "$(name_of 2)" --stale "$(name_of 1)=$net.251")
on_host 2 zephctl lu delete --mask "$mask" "$lu_template" >/dev/null || fail "plant: lu delete"
printf 'local_lus:\n  - lu_name: "LX***"\n    ip_address_mask: %s\n' "$mask" >"$(hostdir 2)/root/lx.yml"
on_host 2 zephctl apply /root/lx.yml >/dev/null || fail "plant: the other template"
printf 'partner_lus:\n  - fqplu_name: "%s"\n    partner_ip_addr: %s\n    ip_address_mask: %s\n' \
    "$netid.$lu_template" "$net.251" "$mask" >"$(hostdir 1)/root/stale.yml"
on_host 1 zephctl apply /root/stale.yml >/dev/null || fail "plant: the stale partner"
if [ "$hosts" -ge 3 ]; then
    plant+=(--loopback "$(name_of 3)")
    # The file bound over the host's /etc/hosts, rewritten in place.
    {
        echo "127.0.0.1 localhost"
        echo "127.0.1.1 $(name_of 3)"
        grep -v " $(name_of 3)\$" "$work/all-hosts"
    } >"$(hostdir 3)/hosts"
fi
t=$(now)
if playbook planted.log --tags zeph_agreement; then
    tail -n 40 "$work/planted.log"
    fail "the playbook's agreement check passed with disagreements planted"
fi
for word in "names of the fleet do not agree" "$(name_of 2)" "$net.251" "${plant[5]:-}"; do
    grep -qF -- "$word" "$work/planted.log" || {
        tail -n 40 "$work/planted.log"
        fail "the playbook's agreement check does not name '$word'"
    }
done
echo "fleet: time: the agreement check alone, disagreements planted $(since "$t") s"
agreement "$work/fleet3.json" "$work/agreement3.json" && fail "zephctl fleet agreement: agreed"
"$python" "$here/check_agreement.py" "$work/agreement3.json" "$hosts" "${plant[@]}" ||
    fail "agreement with disagreements planted"

echo "fleet: $hosts hosts over SSH: unique names, partner names equal to their hosts' own," \
    "idempotent second run, check mode changed no file, restart_on_change applied the new template," \
    "the names agree, and each planted disagreement is named"
