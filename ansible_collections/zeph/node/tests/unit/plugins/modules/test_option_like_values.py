# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Values that look like options reach zephctl as values, in every module and state.

A value is passed glued to its option (--name=VALUE), after "--", or in
the state that "zephctl apply -" reads from its standard input; a name
such as "-h" must never make zephctl print its help (exit 0, no verb run),
which a module would report as success.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

from ansible_collections.zeph.node.plugins.modules import (
    apply, local_lu, node, node_info, partner_lu)
from ansible_collections.zeph.node.tests.unit.plugins.modules.fake_zephctl import (
    HOME_FOUND, ModuleCase, apply_report, verb_report)

VALUES = ('-h', '--help', '-', '--json', '-h.x', '--home=/elsewhere')

# The command words and the flags the modules give zephctl; anything else
# before "--" is an --option=VALUE item.
WORDS = {'start', 'stop', 'node', 'status', 'lu', 'list', 'delete', 'define-local-lu',
         'define-partner-lu', 'apply', 'home'}
FLAGS = {'--json', '--dry-run', '--restart', '--prune'}
# "apply -": the state comes on standard input.
STDIN = '-'

# (module, its other arguments, the argument set to each value; a list
# parameter gets a one-item list).
CASES = [
    (node, dict(fqcp_name='NETA.CP1'), 'fqcp_name'),
    (node, dict(fqcp_name='NETA.CP1'), 'cp_alias'),
    (node, dict(fqcp_name='NETA.CP1'), 'domain_name_suffix'),
    (node, dict(fqcp_name='NETA.CP1'), 'home'),
    (node, dict(state='stopped'), 'home'),
    (local_lu, dict(lu_name='LU1'), 'lu_name'),
    (local_lu, dict(lu_name='LU1'), 'lu_alias'),
    (local_lu, dict(lu_name='LU1'), 'host_link_name'),
    (local_lu, dict(lu_name='LU1'), 'lu_model_name'),
    (local_lu, dict(lu_name='LU1'), 'home'),
    (local_lu, dict(lu_name='LU1', state='absent'), 'lu_name'),
    (local_lu, dict(lu_name='LU1', state='absent'), 'home'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2'), 'fqplu_name'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2'), 'plu_alias'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2'), 'alt_aliases'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2'), 'plu_un_name'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2'), 'home'),
    (partner_lu, dict(fqplu_name='NETA.LU1'), 'partner_hostname'),
    (partner_lu, dict(fqplu_name='NETA.LU1'), 'partners'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2', state='absent'),
     'fqplu_name'),
    (partner_lu, dict(fqplu_name='NETA.LU1', state='absent'), 'partner_hostname'),
    (partner_lu, dict(fqplu_name='NETA.LU1', partner_ip_addr='10.0.0.2', state='absent'), 'home'),
    (node_info, {}, 'home'),
    (apply, dict(state=dict(local_lus=[dict(lu_name='LU1')])), 'home'),
    (apply, {}, 'content'),
]


def reply(argv):
    """What zephctl would answer each command with (a running node)."""
    words = [a for a in argv[1:] if a in WORDS]
    dry = '--dry-run' in argv
    if argv[1:3] == ['node', 'home']:
        return HOME_FOUND
    if words == ['start'] and dry:
        return 0, dict(dry_run=True, branch='start', changed=True, changes=[], diff='',
                       rsp_path='/n/config/ZEPH.RSP', rsp_before='', rsp_after='x\n',
                       block=dict(fqcp_name='NETA.CP1'))
    if words == ['start']:
        return 0, verb_report('START_ZEPH', dict(fqcp_name='NETA.CP1'), True, branch='start')
    if words == ['stop']:
        return 0, verb_report('STOP_ZEPH', {}, True)
    if words == ['node', 'status']:
        return 0, dict(home='/n', state='active', local_lus=[], partner_lus=[])
    if words == ['lu', 'list']:
        return 0, dict(local_lus=[], partner_lus=[])
    if words == ['lu', 'delete']:
        return 0, dict(changed=True, kind='local', name='LU1', dry_run=dry)
    if words == ['define-local-lu']:
        return 0, dict(verb_report('DEFINE_LOCAL_LU_ZEPH', dict(lu_name='LU1'), True),
                       dry_run=dry)
    if words == ['apply']:
        return 0, apply_report(dry_run=dry)
    if words == ['define-partner-lu']:
        return 0, dict(verb_report('DEFINE_PARTNER_LU', dict(fqplu_name='NETA.LU1'), True),
                       dry_run=dry)
    raise AssertionError('unexpected zephctl command %r' % argv)


def stdin_values(data):
    """Every text of the state on standard input (the raw text when it is not JSON)."""
    try:
        state = json.loads(data)
    except ValueError:
        return [data]
    out = []

    def walk(v):
        if isinstance(v, dict):
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
        else:
            out.append(v)
    walk(state)
    return out


class AnyCommand(dict):
    """A reply table that answers every command through reply()."""

    def __contains__(self, key):
        return True

    def __getitem__(self, key):
        return reply


class OptionLikeValuesTest(ModuleCase):
    def values_passed(self, argv):
        """The values ARGV hands zephctl: glued option values and operands.

        Fails unless the command's words come first, then only known flags
        (each once) and --option=VALUE items, then optionally "--" and the
        operands.
        """
        rest = argv[1:]
        while rest and rest[0] in WORDS:
            rest = rest[1:]
        if argv[1:2] == ['apply']:
            self.assertEqual(rest[0], STDIN, argv)
            rest = rest[1:]
        operands = []
        if '--' in rest:
            operands = rest[rest.index('--') + 1:]
            rest = rest[:rest.index('--')]
        values = []
        for item in rest:
            if item in FLAGS:
                self.assertEqual(rest.count(item), 1, argv)
                continue
            self.assertTrue(item.startswith('--') and '=' in item, argv)
            values.append(item.split('=', 1)[1])
        return values + operands

    def test_every_value_reaches_zephctl_as_a_value(self):
        for module, base, param in CASES:
            for value in VALUES:
                for check in (False, True):
                    args = dict(base)
                    args[param] = value
                    if param == 'alt_aliases':
                        args[param] = [value]
                    elif param == 'partners':
                        args[param] = [dict(partner_hostname=value)]
                    where = '%s %s=%r check=%s' % (module.__name__, param, value, check)
                    with self.subTest(where):
                        self.module = module
                        result, failed, fake = self.run_module(args, AnyCommand(), check=check,
                                                               diff=True)
                        if failed and not fake.calls:
                            # The module's own check refused it (a local LU name
                            # with a period): nothing ran.
                            self.assertIn(param, result['msg'])
                            continue
                        self.assertFalse(failed, result.get('msg'))
                        passed = []
                        for call in fake.calls:
                            passed += self.values_passed(call['argv'])
                            if call['data'] is not None:
                                passed += stdin_values(call['data'])
                        self.assertIn(value, passed)
