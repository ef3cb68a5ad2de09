#!/usr/bin/env python3
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Writes an Ansible inventory for a fleet of zeph workstations.

Input: a file (or '-' for stdin) with one host a line, "NAME [ADDRESS]";
blank lines and lines starting with '#' are skipped. NAME is the host's
own host name: the other hosts resolve it, and the partner LUs the playbook
defines are named from its address. ADDRESS, when given, is where the
controller connects (ansible_host).

Output: a YAML inventory with the hosts in one group (default "zeph") and
the group's variables:
  --user USER          ansible_user
  --env NAME=VALUE     an entry of zeph_environment, the environment the
                       playbook gives every task (e.g. PATH to zephctl and
                       DPATH to the node home); VALUE may hold {name} and
                       {address}, which makes it a host variable instead
  --var NAME=VALUE     any other variable, likewise
The inventory is written to the file given by -o (atomically: a temporary
file renamed over it) or to stdout.
"""

import argparse
import json
import os
import re
import sys
import tempfile

NAME = re.compile(r'^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$')
ADDRESS = re.compile(r'^(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])(\.(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])){3}$')
VARIABLE = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


def fail(msg):
    sys.stderr.write('make_inventory: %s\n' % msg)
    sys.exit(2)


def pairs(items, what):
    out = []
    for item in items:
        key, sep, value = item.partition('=')
        if not sep or not VARIABLE.match(key):
            fail('%s %r is not NAME=VALUE' % (what, item))
        out.append((key, value))
    return out


def read_hosts(path):
    stream = sys.stdin if path == '-' else open(path, encoding='utf-8')
    hosts = []
    seen = set()
    with stream:
        for number, line in enumerate(stream, 1):
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            if len(words) > 2 or not NAME.match(words[0]):
                fail('line %d: want "NAME [ADDRESS]": %r' % (number, line.rstrip('\n')))
            if len(words) == 2 and not ADDRESS.match(words[1]):
                fail('line %d: %r is not a dotted IPv4 address' % (number, words[1]))
            if words[0] in seen:
                fail('line %d: host %s is listed twice' % (number, words[0]))
            seen.add(words[0])
            hosts.append((words[0], words[1] if len(words) == 2 else None))
    if not hosts:
        fail('no hosts in %s' % path)
    return hosts


def fill(value, name, address):
    return value.replace('{name}', name).replace('{address}', address or name)


def per_host(value):
    return '{name}' in value or '{address}' in value


def q(value):
    """A YAML scalar: JSON's double-quoted strings are valid YAML."""
    return json.dumps(value)


def render(hosts, group, user, env, variables):
    lines = ['# zeph fleet inventory, written by make_inventory.py', 'all:', '  children:',
             '    %s:' % group, '      hosts:']
    for name, address in hosts:
        host_vars = []
        if address:
            host_vars.append(('ansible_host', address))
        host_vars += [(k, fill(v, name, address)) for k, v in variables if per_host(v)]
        host_env = [(k, fill(v, name, address)) for k, v in env if per_host(v)]
        if host_env:
            host_env = [(k, v) for k, v in env if not per_host(v)] + host_env
        lines.append('        %s:%s' % (name, '' if host_vars or host_env else ' {}'))
        for k, v in host_vars:
            lines.append('          %s: %s' % (k, q(v)))
        if host_env:
            lines.append('          zeph_environment: {%s}' %
                         ', '.join('%s: %s' % (k, q(v)) for k, v in host_env))
    group_vars = [(k, v) for k, v in variables if not per_host(v)]
    if user:
        group_vars.insert(0, ('ansible_user', user))
    group_env = [(k, v) for k, v in env if not per_host(v)]
    if group_vars or group_env:
        lines.append('      vars:')
        for k, v in group_vars:
            lines.append('        %s: %s' % (k, q(v)))
        if group_env:
            lines.append('        zeph_environment: {%s}' %
                         ', '.join('%s: %s' % (k, q(v)) for k, v in group_env))
    return '\n'.join(lines) + '\n'


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('hosts', help='file of "NAME [ADDRESS]" lines, or - for stdin')
    ap.add_argument('-o', '--output', help='inventory file to write (default: stdout)')
    ap.add_argument('--group', default='zeph', help='group of the hosts (default zeph)')
    ap.add_argument('--user', help='ansible_user of the group')
    ap.add_argument('--env', action='append', default=[], metavar='NAME=VALUE')
    ap.add_argument('--var', action='append', default=[], metavar='NAME=VALUE')
    args = ap.parse_args()
    if not VARIABLE.match(args.group):
        fail('group %r is not a valid group name' % args.group)
    text = render(read_hosts(args.hosts), args.group, args.user, pairs(args.env, '--env'),
                  pairs(args.var, '--var'))
    if not args.output:
        sys.stdout.write(text)
        return
    directory = os.path.dirname(os.path.abspath(args.output))
    fd, tmp = tempfile.mkstemp(prefix='.inventory-', dir=directory)
    try:
        with os.fdopen(fd, 'w', encoding='utf-8') as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.rename(tmp, args.output)
    except BaseException:
        os.unlink(tmp)
        raise


if __name__ == '__main__':
    main()
