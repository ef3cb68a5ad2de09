#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Checks the one-line output of an ad-hoc command run on every host.

Each host ran: echo "$(hostname) $(zephctl node status --json)". Every
host must answer, call itself by its inventory name, and see its own node
home: made, or (a fresh host, whose home the playbook makes) named in
zephctl's refusal. Usage: check_reach.py LOG HOSTS HOME
"""

import json
import sys


def main():
    log, hosts, home = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    seen = set()
    bad = []
    for line in open(log, encoding='utf-8', errors='replace'):
        host, sep, rest = line.partition(' | ')
        if not sep:
            continue
        out = rest.split('(stdout) ', 1)
        name, _, status = out[1].partition(' ') if len(out) == 2 else ('', '', '')
        # The object, then what the host wrote on stderr, if anything.
        try:
            data = json.JSONDecoder().raw_decode(status)[0]
        except ValueError:
            data = {}
        if not isinstance(data, dict):
            data = {}
        node_home = data.get('home')
        error = data.get('error')
        if node_home is None and isinstance(error, dict) and \
                ("'%s'" % home) in str(error.get('message')):
            node_home = home
        if name != host or node_home != home:
            bad.append(line.strip()[:300])
        seen.add(host)
    for b in bad[:10]:
        print('FAIL: ' + b)
    if len(seen) != hosts:
        print('FAIL: %d of %d hosts answered' % (len(seen), hosts))
        return 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
