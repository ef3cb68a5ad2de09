# -*- coding: utf-8 -*-
# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
"""Runs a module's main() with its arguments and a faked zephctl.

The fake answers each zephctl command from a table keyed by the command
words (and "--dry-run" when given), records every argument list and
environment, and the module's exit_json / fail_json end the run with the
result instead of ending the process.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import unittest
from unittest import mock

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

ZEPHCTL = '/opt/zeph/bin/zephctl'


class Exited(Exception):
    def __init__(self, result, failed):
        Exception.__init__(self, result)
        self.result = result
        self.failed = failed


def command_key(argv):
    """'start', 'start --dry-run', 'lu delete', 'node status' ... of ARGV."""
    words = []
    for a in argv[1:]:
        if a.startswith('-'):
            break
        words.append(a)
    if words[:2] == ['lu', 'delete']:
        words = words[:2]
    if '--dry-run' in argv:
        words.append('--dry-run')
    return ' '.join(words)


# The node home the modules ask zephctl for, where a test gives no other:
# one that exists (its question is not among the calls the test looks at).
HOME_FOUND = (0, dict(home='/var/lib/zeph', found_by='default',
                      looked_at=['/etc/default/zeph', '/var/lib/zeph'],
                      directories=['/var/lib/zeph']))


class FakeZephctl:
    """REPLIES: key -> (rc, object or text) or a function of argv giving one."""

    def __init__(self, replies):
        self.replies = replies
        self.calls = []

    def __call__(self, argv, environ_update=None, **kwargs):
        if command_key(argv) == 'node home' and not (isinstance(self.replies, dict)
                                                     and 'node home' in self.replies):
            return HOME_FOUND[0], json.dumps(HOME_FOUND[1]), ''
        raw = kwargs.get('data')
        # data as text (a byte that is not UTF-8 as its surrogate), raw_data as sent.
        text = raw.decode('utf-8', 'surrogateescape') if isinstance(raw, bytes) else raw
        self.calls.append(dict(argv=list(argv), env=dict(environ_update or {}), data=text,
                               raw_data=raw))
        key = command_key(argv)
        if key not in self.replies:
            raise AssertionError('unexpected zephctl command %r: %r' % (key, argv))
        reply = self.replies[key]
        if callable(reply):
            reply = reply(argv, text) if getattr(reply, 'stdin', False) \
                else reply(argv)
        rc, out = reply
        if not isinstance(out, str):
            out = json.dumps(out)
        return rc, out, ''

    def keys(self):
        return [command_key(c['argv']) for c in self.calls]


class ModuleCase(unittest.TestCase):
    module = None  # the module under test (its main() is run)

    def run_module(self, args, replies, check=False, diff=False):
        """Runs the module; returns (result, failed, fake)."""
        return self.run_module_of(self.module, args, replies, check, diff)

    def run_module_of(self, module, args, replies, check=False, diff=False):
        """Runs MODULE's main(); returns (result, failed, fake)."""
        fake = FakeZephctl(replies)
        payload = dict(args, _ansible_check_mode=check, _ansible_diff=diff,
                       _ansible_remote_tmp='/tmp', _ansible_keep_remote_files=False)
        raw = to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': payload}))

        def exit_json(mod, **kw):
            raise Exited(kw, False)

        def fail_json(mod, msg, **kw):
            kw['msg'] = msg
            raise Exited(kw, True)

        with mock.patch.object(basic, '_ANSIBLE_ARGS', raw), \
                mock.patch.object(basic.AnsibleModule, 'exit_json', exit_json), \
                mock.patch.object(basic.AnsibleModule, 'fail_json', fail_json), \
                mock.patch.object(basic.AnsibleModule, 'run_command', side_effect=fake,
                                  autospec=False), \
                mock.patch.object(basic.AnsibleModule, 'get_bin_path', return_value=ZEPHCTL):
            try:
                module.main()
            except Exited as e:
                return e.result, e.failed, fake
        raise AssertionError('the module ended without exit_json or fail_json')

    def assert_ok(self, outcome):
        result, failed, fake = outcome
        self.assertFalse(failed, result.get('msg'))
        return result, fake

    def assert_failed(self, outcome):
        result, failed, fake = outcome
        self.assertTrue(failed, result)
        return result, fake


def verb_report(verb, block, changed, rc=0, **extra):
    """A verb report as zephctl --json prints it."""
    report = dict(verb=verb, opcode=0, primary_rc=0, primary_rc_name='PRC_OK', secondary_rc=0,
                  secondary_rc_name='', codes_from='library', meaning='done', exit_code=rc,
                  elapsed_seconds=0.01, changes=[], block=block, changed=changed)
    report.update(extra)
    return report


def reads_stdin(reply):
    """Marks a reply function that also takes zephctl's standard input."""
    reply.stdin = True
    return reply


def apply_item(names, changed=False, failed=False, **extra):
    """One item of an apply report as zephctl --json prints it; NAMES the completed names."""
    item = dict(changed=changed, failed=failed, action='create' if changed else 'unchanged',
                line=1, differences=[], issued=changed, verb='DEFINE_PARTNER_LU', primary_rc=0,
                primary_rc_name='PRC_OK', secondary_rc=0, secondary_rc_name='',
                codes_from='library', meaning='done', cause=None)
    item.update(names)
    item.update(extra)
    return item


def apply_report(node=None, local=(), partner=(), pruned=(), dry_run=False):
    """An apply report: changed when any part changed."""
    parts = [node or {}] + list(local) + list(partner) + list(pruned)
    return dict(changed=any(x.get('changed') or x.get('deleted') for x in parts),
                dry_run=dry_run, failed=any(x.get('failed') for x in parts), file='-',
                node=node, local_lus=list(local), partner_lus=list(partner), pruned=list(pruned))


def error_report(message, status, **extra):
    error = dict(message=message, exit_status=status)
    error.update(extra)
    return dict(error=error)


def event(verb, kind, **keys):
    """One of the library's events, as zephctl reports it under events."""
    e = dict(time='2026-12-25T07:00:00.000001Z', pid=4242, verb=verb, event=kind)
    e.update(keys)
    return e


def verb_events(verb, *middle):
    """A verb's events: verb_start, MIDDLE, verb_end."""
    return ([event(verb, 'verb_start')] + list(middle)
            + [event(verb, 'verb_end', primary_rc=0, secondary_rc=0, ms=1)])
