#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Checks what zephctl fleet agreement --json said of the fleet.

Usage: check_agreement.py REPORT HOSTS [--template HOST] [--stale HOST=ADDRESS]
       [--loopback HOST]
With no plant given, the names must agree. With plants, each must be named
(a host whose template differs: the partners of it disagree, the other
host's name found; a stale partner address: a partner naming no host; a
host mapped to loopback: a host with no address of its own) and nothing
else may be.
"""

import argparse
import json
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('report')
    ap.add_argument('hosts', type=int)
    ap.add_argument('--template')
    ap.add_argument('--stale')
    ap.add_argument('--loopback')
    a = ap.parse_args()
    with open(a.report, encoding='utf-8') as f:
        g = json.load(f)
    errors = []
    if g.get('hosts') != a.hosts:
        errors.append('%s hosts looked at, want %d' % (g.get('hosts'), a.hosts))
    planted = a.template or a.stale or a.loopback
    if g.get('agreed') != (not planted):
        errors.append('agreed is %s' % g.get('agreed'))
    for key in ('collisions', 'unreported'):
        if g.get(key):
            errors.append('%s: %s' % (key, g[key][:3]))
    # A host of the other template: every other host's partner for it
    # disagrees (and its own partners, of its template, disagree too).
    bad = [d for d in g.get('disagreements', [])
           if a.template not in (d['host'], d['partner_host'])]
    if bad:
        errors.append('disagreements beyond the planted template: %s' % bad[:3])
    if a.template:
        of_it = [d for d in g['disagreements'] if d['partner_host'] == a.template]
        if len(of_it) != a.hosts - 1:
            errors.append('%d hosts\' partners of %s disagree, want %d'
                          % (len(of_it), a.template, a.hosts - 1))
        if any('.LX' not in d['found'] for d in of_it):
            errors.append('the template host\'s own name is not found: %s' % of_it[:2])
    want = []
    if a.stale:
        host, address = a.stale.split('=')
        want = [(host, address)]
    got = [(p['host'], p['address']) for p in g.get('unknown_partners', [])]
    if got != want:
        errors.append('partners naming no host: %s, want %s' % (got, want))
    got = [h['host'] for h in g.get('unaddressed', [])]
    if got != ([a.loopback] if a.loopback else []):
        errors.append('hosts without an address: %s, want %s' % (got, a.loopback))
    for e in errors:
        print('FAIL: agreement: ' + e)
    if errors:
        return 1
    print('fleet: agreement: %d hosts, %d partner LUs checked, %s'
          % (g['hosts'], g['partners_checked'],
             'every planted disagreement named, nothing else' if planted else 'all agree'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
