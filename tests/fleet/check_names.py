#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Checks what the fleet's nodes hold after the playbook ran.

Input: one JSON object a line, per host: {"host", "address", "status": the
node status, "start": START_ZEPH's report against the running node (its
block holds the running values)}. Checks: every node active; control-point
and local LU names filled, unique, and derived from the same host bits;
each host holds a partner LU for every other host, named exactly as that
host named its own local LU; optionally the running domain-name suffix.
Usage: check_names.py FILE HOSTS NETID [SUFFIX]
"""

import json
import sys


def main():
    path, hosts, netid = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    suffix = sys.argv[4] if len(sys.argv) > 4 else None
    errors = []
    nodes = [json.loads(line) for line in open(path, encoding='utf-8') if line.strip()]
    if len(nodes) != hosts:
        errors.append('%d hosts reported, want %d' % (len(nodes), hosts))
    local = {}
    cps = {}
    for n in nodes:
        host, status, block = n['host'], n['status'], n['start'].get('block', {})
        if status.get('state') != 'active':
            errors.append('%s: node is %s' % (host, status.get('state')))
        cp = block.get('fqcp_name', '')
        lus = status.get('local_lus', [])
        if len(lus) != 1:
            errors.append('%s: %d local LUs, want 1' % (host, len(lus)))
            continue
        lu = lus[0]['lu_name']
        if '*' in cp or '*' in lu or not cp.startswith(netid + '.'):
            errors.append('%s: names not filled: %s, %s' % (host, cp, lu))
        if cp.split('.')[-1][-3:] != lu[-3:]:
            errors.append('%s: %s and %s come from different host bits' % (host, cp, lu))
        if lus[0].get('lu_alias') != lu:
            errors.append('%s: local LU %s has the alias %s' % (host, lu, lus[0].get('lu_alias')))
        if suffix is not None and block.get('domain_name_suffix') != suffix:
            errors.append('%s: runs the suffix %r, want %r'
                          % (host, block.get('domain_name_suffix'), suffix))
        for names, name in ((local, lu), (cps, cp)):
            if name in names:
                errors.append('%s and %s both call themselves %s' % (names[name], host, name))
            names[name] = host
    own = dict((host, lu) for lu, host in local.items())
    for n in nodes:
        host = n['host']
        held = dict((p['fqplu_name'], p) for p in n['status'].get('partner_lus', []))
        want = set('%s.%s' % (netid, own[h]) for h in own if h != host)
        if set(held) != want:
            errors.append('%s: partner LUs %s, want the other hosts\' own names (%d): missing %s, '
                          'extra %s' % (host, len(held), len(want), sorted(want - set(held))[:5],
                                        sorted(set(held) - want)[:5]))
        for name, p in held.items():
            if p.get('plu_alias') != name.split('.', 1)[1]:
                errors.append('%s: partner LU %s has the alias %s' % (host, name, p.get('plu_alias')))
    for e in errors[:30]:
        print('FAIL: ' + e)
    if errors:
        return 1
    print('fleet: %d hosts: %d unique control points, %d unique local LUs, %d partner LUs, each '
          'named as its host names itself' % (len(nodes), len(cps), len(local),
                                              sum(len(n['status']['partner_lus']) for n in nodes)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
